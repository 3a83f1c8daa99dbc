/*
 * Maps model kinds to their stored names and back, the way back by comparing each kind's name in
 * turn.
 */
#include "features/ai/domain/model_kind.h"

namespace velk {

QString modelKindName(ModelKind kind)
{
    switch (kind) {
    case ModelKind::local:
        return QStringLiteral("local");
    case ModelKind::internet:
        return QStringLiteral("internet");
    case ModelKind::custom:
        return QStringLiteral("custom");
    }
    return QString();
}

std::optional<ModelKind> modelKindFromName(const QString& name)
{
    // The match is exact, case included: "Local" gives none.
    for (ModelKind kind : allModelKinds) {
        if (modelKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

} // namespace velk
