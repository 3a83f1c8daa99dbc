/*
 * Turns model failures and model kinds into their localized texts, with one switch for each.
 * Neither switch has a default label, so a compiler that checks enum switches can point out an
 * enumerator that was added without a text.
 */
#include "features/ai/presentation/model_labels.h"

namespace velk {

QString ModelFailureLabel::label(ModelFailure failure, const AppLocalizations& l)
{
    switch (failure) {
    case ModelFailure::cancelled:
        return l.modelErrorCancelled();
    case ModelFailure::timeout:
        return l.modelErrorTimeout();
    case ModelFailure::network:
        return l.modelErrorNetwork();
    case ModelFailure::certificate:
        return l.modelErrorCertificate();
    case ModelFailure::authentication:
        return l.modelErrorAuthentication();
    case ModelFailure::permission:
        return l.modelErrorPermission();
    case ModelFailure::notFound:
        return l.modelErrorNotFound();
    case ModelFailure::rateLimit:
        return l.modelErrorRateLimit();
    case ModelFailure::invalidRequest:
        return l.modelErrorInvalidRequest();
    case ModelFailure::server:
        return l.modelErrorServer();
    case ModelFailure::redirect:
        return l.modelErrorRedirect();
    case ModelFailure::incomplete:
        return l.modelErrorIncomplete();
    case ModelFailure::invalidResponse:
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumerators, so each path yields a text.
        break;
    }
    return l.modelErrorInvalidResponse();
}

QString ModelKindLabel::label(ModelKind kind, const AppLocalizations& l)
{
    switch (kind) {
    case ModelKind::local:
        return l.modelKindLocal();
    case ModelKind::internet:
        return l.modelKindInternet();
    case ModelKind::custom:
        // Same pattern: the custom kind shares its text with unexpected values.
        break;
    }
    return l.modelKindCustom();
}

} // namespace velk
