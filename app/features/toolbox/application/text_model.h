#pragma once

#include <QObject>
#include <QString>

namespace velk {

// An editable text shared by every view of a tool (a dashboard card and the full page at once).
// A Qt widget owns its own text, so views bind to this model instead; the model tells edits the
// user typed apart from texts set in code, because several tools clear their last result only
// when the user changes the input.
class TextModel : public QObject {
    Q_OBJECT
public:
    explicit TextModel(QString text = {}, QObject* parent = nullptr);

    const QString& text() const { return m_text; }
    // Set from code: notifies textChanged only.
    void setText(const QString& text);
    // Typed by the user in a bound view: notifies textChanged and then userEdited.
    void setTextFromUser(const QString& text);
    // Grows by one with every user edit that changed the text.
    quint64 userEditCount() const { return m_userEdits; }

signals:
    void textChanged(const QString& text);
    void userEdited(const QString& text);

private:
    QString m_text;
    quint64 m_userEdits = 0;
};

} // namespace velk
