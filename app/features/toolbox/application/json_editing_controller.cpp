/*
 * Keeps the text, its cached inspection and one undo snapshot in step. Any textChanged drops the
 * snapshot unless m_correcting marks the change as a correction's or an undo's own, so both of
 * those write through replaceKeepingSnapshot.
 */
#include "features/toolbox/application/json_editing_controller.h"

#include <algorithm>

namespace velk {

JsonEditingController::JsonEditingController(QObject* parent) : TextModel(QString(), parent)
{
    // Any change of the text but a correction's own ends the chance to undo it.
    connect(this, &TextModel::textChanged, this, [this] {
        if (!m_correcting)
            m_beforeCorrection.reset();
    });
}

const JsonInspection& JsonEditingController::inspection()
{
    // Compares the whole text, so an edit taken back before the next call costs no new inspection.
    // The optional makes the first call inspect even an empty text.
    if (!m_inspectedText || *m_inspectedText != text()) {
        m_inspection = inspectJson(text());
        m_inspectedText = text();
    }
    return m_inspection;
}

bool JsonEditingController::looksStructured() const
{
    for (const QChar c : text()) {
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        return c == u'{' || c == u'[';
    }
    return false;
}

void JsonEditingController::setSelection(JsonSelection selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
}

void JsonEditingController::applyCorrection(const QString& corrected)
{
    // A second correction in a row keeps the first snapshot, so one undo goes back past both.
    if (!m_beforeCorrection)
        m_beforeCorrection = Snapshot{text(), m_selection};
    // An extent of 40 in a corrected text of 25 units becomes 25.
    const qsizetype cursor = m_selection.valid()
                                 ? std::clamp<qsizetype>(m_selection.extent, 0, corrected.size())
                                 : corrected.size();
    replaceKeepingSnapshot(corrected, JsonSelection{cursor, cursor});
}

void JsonEditingController::undoCorrection()
{
    if (!m_beforeCorrection)
        return;
    // Copied out first, because the reset destroys the stored snapshot.
    const Snapshot snapshot = *m_beforeCorrection;
    m_beforeCorrection.reset();
    replaceKeepingSnapshot(snapshot.text, snapshot.selection);
}

void JsonEditingController::replaceKeepingSnapshot(const QString& newText, JsonSelection selection)
{
    m_correcting = true;
    setText(newText);
    m_correcting = false;
    // After the text: a view that follows the text moves its cursor meanwhile.
    m_selection = selection;
    emit selectionChanged();
}

} // namespace velk
