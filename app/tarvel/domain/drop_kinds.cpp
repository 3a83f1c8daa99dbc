/*
 * Gives the drop enums their fixed names; the prefixed text of an operation is built on its bare
 * name, so the two forms stay in step.
 */
#include "tarvel/domain/drop_kinds.h"

namespace velk::tarvel {

QString toString(DropItemKind kind)
{
    switch (kind) {
    case DropItemKind::file:
        return QStringLiteral("DropItemKind.file");
    case DropItemKind::directory:
        return QStringLiteral("DropItemKind.directory");
    case DropItemKind::string:
        return QStringLiteral("DropItemKind.string");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}

QString operationName(DropOperation operation)
{
    switch (operation) {
    case DropOperation::copy:
        return QStringLiteral("copy");
    case DropOperation::move:
        return QStringLiteral("move");
    case DropOperation::link:
        return QStringLiteral("link");
    }
    return {};
}

QString toString(DropOperation operation)
{
    return QStringLiteral("DropOperation.") + operationName(operation);
}

} // namespace velk::tarvel
