#pragma once

#include "core/text/limited_text.h"
#include "core/widgets/guarded_text_edit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace velk {

class TextModel;

// A one-line field over a tool's shared text. Typing is held to the limit by shortening only what
// was inserted (or refusing it), so text already there is never cut; a longer text set from
// elsewhere is shown whole.
class ToolLineEdit : public QLineEdit {
    Q_OBJECT
public:
    ToolLineEdit(TextModel* model, qsizetype limit, QWidget* parent = nullptr);
    TextModel* model() const { return m_model; }

private:
    void apply(const QString& text);
    void onEdited();

    QPointer<TextModel> m_model;
    qsizetype m_limit;
    bool m_applying = false;
};

// The multi-line form, growing with its text between a least and a most number of visible lines.
// Text set from elsewhere stays in the model byte for byte (line ends too) until the user edits it.
class ToolTextEdit : public GuardedPlainTextEdit {
    Q_OBJECT
public:
    ToolTextEdit(TextModel* model, qsizetype limit, QWidget* parent = nullptr);
    TextModel* model() const { return m_model; }
    qsizetype limit() const { return m_limit; }

    void setVisibleLines(int minimum, int maximum);
    // Extra room under the text (for a footer laid over the field).
    void setBottomPadding(int padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user's edit was cut, or refused, at the limit; sent after the shortened text reached
    // the model.
    void limitReached();
    // A paste could not be read; the field is as it was.
    void pasteFailed();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void pasteCut() override { emit limitReached(); }
    void pasteUnreadable() override { emit pasteFailed(); }

private:
    void apply(const QString& text);
    void onEdited();
    int heightForLines(int lines) const;

    QPointer<TextModel> m_model;
    qsizetype m_limit;
    bool m_applying = false;
    // The field's text as last set or edited; the model's text is left alone until this changes.
    QString m_shown;
    int m_minLines = 1;
    int m_maxLines = 1;
    int m_bottomPadding = 0;
    QWidget* m_barSpacer = nullptr;
};

// Tells in `line` (an error line under the field) that a paste or edit was cut to the field's limit,
// or that a paste could not be read, until the user's next edit.
void tellPasteNotices(ToolTextEdit* field, QLabel* line);

} // namespace velk
