#pragma once

#include "features/ai/domain/model_failure.h"
#include "features/ai/domain/model_kind.h"
#include "l10n/app_localizations.h"

#include <QString>

namespace velk {

// The one sentence each failure shows, in the catalog's language.
struct ModelFailureLabel {
    static QString label(ModelFailure failure, const AppLocalizations& localizations);
};

// The name of each kind of model.
struct ModelKindLabel {
    static QString label(ModelKind kind, const AppLocalizations& localizations);
};

} // namespace velk
