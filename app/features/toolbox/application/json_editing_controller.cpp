#include "features/toolbox/application/json_editing_controller.h"

#include "core/json/json_value.h"

namespace velk {

JsonEditingController::JsonEditingController(QObject* parent) : TextModel(QString(), parent)
{
    connect(this, &TextModel::textChanged, this, [this] { m_stale = true; });
}

const JsonInspection& JsonEditingController::inspection()
{
    if (!m_stale)
        return m_inspection;
    m_stale = false;
    m_inspection = {};
    const QString& source = text();
    m_inspection.hasText = !source.trimmed().isEmpty();
    if (!m_inspection.hasText)
        return m_inspection;
    JsonParseError error;
    if (!JsonValue::parse(source, &error)) {
        // Line and column of the offset, counted in UTF-16 units from 1.
        const qsizetype offset = qBound<qsizetype>(0, error.offset, source.size());
        const QStringView before = QStringView(source).left(offset);
        const int line = int(before.count(u'\n')) + 1;
        const int column = int(offset - (before.lastIndexOf(u'\n') + 1)) + 1;
        m_inspection.issues.append(JsonIssue{line, column, error.message});
    }
    return m_inspection;
}

} // namespace velk
