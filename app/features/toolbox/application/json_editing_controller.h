#pragma once

#include "core/json/json_inspection.h"
#include "features/toolbox/application/text_model.h"

#include <QString>

#include <optional>

namespace velk {

// A selection in UTF-16 offsets: `base` where it was started, `extent` where the cursor is.
struct JsonSelection {
    qsizetype base = 0;
    qsizetype extent = 0;

    bool valid() const { return base >= 0 && extent >= 0; }
    bool operator==(const JsonSelection&) const = default;
};

// The JSON tool's text with its selection and the inspection of the text, worked out once per
// distinct text. A repair replaces the text and keeps a snapshot of what it replaced, so it can be
// undone until the text is next edited; moving the cursor keeps the snapshot.
class JsonEditingController : public TextModel {
    Q_OBJECT
public:
    explicit JsonEditingController(QObject* parent = nullptr);

    const JsonInspection& inspection();
    // Begins with "{" or "[" after any leading Unicode white space or byte-order mark.
    bool looksStructured() const;

    // Kept current by the bound editor; a text set in code leaves it alone, clamped on use.
    const JsonSelection& selection() const { return m_selection; }
    void setSelection(JsonSelection selection);

    // Replaces the text by a repair of it, the cursor collapsed at the old cursor's offset (at
    // most the new length; the end when the selection was invalid). The first correction since
    // the last edit keeps the text and selection before it for undoCorrection.
    void applyCorrection(const QString& text);
    // Restores the snapshot, when one is held, and drops it.
    void undoCorrection();
    bool canUndoCorrection() const { return m_beforeCorrection.has_value(); }

signals:
    // The selection changed, or text and selection were replaced together by a correction.
    void selectionChanged();

private:
    struct Snapshot {
        QString text;
        JsonSelection selection;
    };
    void replaceKeepingSnapshot(const QString& text, JsonSelection selection);

    std::optional<QString> m_inspectedText;
    JsonInspection m_inspection;
    JsonSelection m_selection;
    std::optional<Snapshot> m_beforeCorrection;
    bool m_correcting = false;
};

} // namespace velk
