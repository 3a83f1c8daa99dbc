/*
 * Turns a failure value into its text name and builds the exception's message from it.
 */
#include "features/ai/domain/model_failure.h"

#include <array>

namespace velk {

QString modelFailureName(ModelFailure failure)
{
    // Indexed by the enum's numeric value, so the names must keep the enum's order.
    static const std::array<const char*, 13> names{
        "cancelled", "timeout",        "network", "certificate", "authentication",  "permission", "notFound",
        "rateLimit", "invalidRequest", "server",  "redirect",    "invalidResponse", "incomplete"};
    return QString::fromLatin1(names.at(static_cast<size_t>(failure)));
}

ModelFailureError::ModelFailureError(ModelFailure failure)
    : std::runtime_error("Model request failed: " + modelFailureName(failure).toStdString()),
      m_failure(failure)
{
}

} // namespace velk
