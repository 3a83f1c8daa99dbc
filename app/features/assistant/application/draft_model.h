#pragma once

#include <QObject>
#include <QString>

namespace velk {

// The composer's text with its selection, shared by the workspace and the composer field. A Qt
// field owns its own text and cursor, so the field binds to this model (as fields bind to a
// TextModel) and the workspace sets text and cursor here. Offsets count UTF-16 code units, as
// the field's cursor does.
class DraftModel : public QObject {
    Q_OBJECT
public:
    explicit DraftModel(QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    qsizetype selectionStart() const { return m_start; }
    qsizetype selectionEnd() const { return m_end; }

    // The text with a collapsed selection at its end.
    void setText(const QString& text);
    // The text and selection; offsets are clamped to the text and never split a surrogate pair.
    void setText(const QString& text, qsizetype start, qsizetype end);
    void setSelection(qsizetype start, qsizetype end);

signals:
    void changed();

private:
    qsizetype clamped(qsizetype offset) const;

    QString m_text;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

} // namespace velk
