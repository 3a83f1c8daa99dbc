#pragma once

#include "core/text/limited_text.h"
#include "core/text/text_measures.h"
#include "platform/widgets/qt_clipboard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <optional>
#include <utility>

namespace velk {

// Multi-line fields take pasted and dropped data as plain text only, and only when it holds
// some: Qt 6.4 crashes inserting clipboard data without text (an image, or nothing at all), and
// no field here wants pasted markup anyway. Every multi-line field and text view in the app is
// built on one of the two aliases below rather than on QPlainTextEdit or QTextEdit directly.
//
// A field with a limit cuts what a paste or drop brings to the room left before it goes in: put in
// whole and cut afterwards, a long line without a space is laid out whole first, which holds the
// window for as long as a minute.
//
// Looking for a word boundary in a run of thousands of letters costs Qt a long while, and such a
// run has no words to keep whole anyway: a field that calls fitWrap() with its text after each
// change wraps anywhere while the text holds one, and a paste bringing one switches before the
// pasted text is laid out.
//
// A field with a limit reads a paste (Ctrl+V and the context menu's Paste) off the UI thread and no
// more of it than it has room for: waiting for a large clipboard on the UI thread holds the window.
template <typename Edit> class PasteGuarded : public Edit {
public:
    using Edit::Edit;

    // Holds pastes and drops to `limit` (none when negative) counted in `unit`.
    void setPasteLimit(qsizetype limit, TextLimitUnit unit = TextLimitUnit::graphemes)
    {
        m_pasteLimit = limit;
        m_pasteUnit = unit;
    }
    qsizetype pasteLimit() const { return m_pasteLimit; }

    // The run without a space past which the field wraps anywhere.
    static constexpr qsizetype kLongRun = 1000;
    // Wraps anywhere when the text holds a long run, else at word boundaries.
    void fitWrap(QStringView text)
    {
        m_fitsWrap = true;
        const QTextOption::WrapMode mode = holdsLongRun(text, kLongRun)
                                               ? QTextOption::WrapAnywhere
                                               : QTextOption::WrapAtWordBoundaryOrAnywhere;
        if (this->wordWrapMode() != mode)
            this->setWordWrapMode(mode);
    }

    // The text a paste or drop of `source` inserts; none when it holds no text.
    static std::optional<QString> pastedText(const QMimeData* source)
    {
        if (!source || !source->hasText())
            return std::nullopt;
        QString text = source->text();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }

    // Runs `edit`, which leaves `length` UTF-16 units in the field, with the vertical scroll bar
    // shown first when that surely overflows the field: a bar that shows only once the text is
    // laid out narrows the field, and the whole text is laid out a second time (a long line
    // without a break takes that twice).
    template <typename Change> void editWithScrollBar(qsizetype length, Change&& edit)
    {
        const Qt::ScrollBarPolicy policy = this->verticalScrollBarPolicy();
        const bool early = policy == Qt::ScrollBarAsNeeded && this->isVisible() &&
                           !this->verticalScrollBar()->isVisible() && length > roughCapacity();
        if (early)
            this->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit();
        if (early)
            this->setVerticalScrollBarPolicy(policy);
    }

    // Pastes the clipboard's text as Ctrl+V does: a field with a limit reads it off the UI thread, and
    // a result that arrives after a newer paste is dropped.
    void pasteFromClipboard()
    {
        if (m_pasteLimit < 0 || !pastesOffThread()) {
            this->paste();
            return;
        }
        const quint64 request = ++m_pasteRequest;
        readClipboardText(this, clipboardByteCap(m_pasteLimit), [this, request](QString text) {
            if (request != m_pasteRequest || this->isReadOnly())
                return;
            QMimeData data;
            data.setText(text);
            insertFromMimeData(&data);
        });
    }

protected:
    // Whether a paste reads only the clipboard's text; a field that takes other data says no.
    virtual bool pastesOffThread() const { return true; }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_pasteLimit >= 0 && !this->isReadOnly() && event->matches(QKeySequence::Paste)) {
            event->accept();
            pasteFromClipboard();
            return;
        }
        Edit::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (m_pasteLimit < 0) {
            Edit::contextMenuEvent(event);
            return;
        }
        QMenu* menu = this->createStandardContextMenu(event->pos());
        routePaste(menu);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        event->accept();
    }
    // Points the standard menu's Paste at pasteFromClipboard().
    void routePaste(QMenu* menu)
    {
        if (!menu || m_pasteLimit < 0)
            return;
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste"))
                continue;
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, this, [this] { pasteFromClipboard(); });
        }
    }

    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return pastedText(source).has_value();
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        std::optional<QString> text = pastedText(source);
        if (!text)
            return;
        bool cut = false;
        if (m_pasteLimit >= 0) {
            const auto [start, end] = editedSelection();
            const qsizetype fits =
                fittingInsertion(editedText(), start, end, *text, m_pasteLimit, m_pasteUnit);
            if (fits < text->size()) {
                text->truncate(fits);
                cut = true;
            }
        }
        // The wrap fits what comes before it is laid out.
        if (m_fitsWrap && holdsLongRun(*text, kLongRun))
            this->setWordWrapMode(QTextOption::WrapAnywhere);
        // The cursor ends after what went in.
        if (!text->isEmpty()) {
            editWithScrollBar(this->document()->characterCount() + text->size(),
                              [this, &text] { insertPastedText(*text); });
        }
        if (cut)
            pasteCut();
    }
    // A paste or drop was cut to the room left, or refused for want of any; after what fitted went in.
    virtual void pasteCut() {}
    // The text a paste goes into and the selection it replaces (start, end) in it, as the user sees
    // them: a field that lays its text out folded gives them without the folds.
    virtual QString editedText() const { return this->toPlainText(); }
    virtual std::pair<qsizetype, qsizetype> editedSelection() const
    {
        const QTextCursor cursor = this->textCursor();
        return {cursor.selectionStart(), cursor.selectionEnd()};
    }
    // Puts what a paste or drop brings in at the cursor, over the selection.
    virtual void insertPastedText(const QString& text) { this->insertPlainText(text); }

private:
    // About the most characters the viewport shows.
    qsizetype roughCapacity() const
    {
        const QFontMetrics metrics(this->font());
        const qsizetype columns = this->viewport()->width() / std::max(1, metrics.averageCharWidth()) + 1;
        const qsizetype rows = this->viewport()->height() / std::max(1, metrics.lineSpacing()) + 1;
        return columns * rows;
    }

    qsizetype m_pasteLimit = -1;
    TextLimitUnit m_pasteUnit = TextLimitUnit::graphemes;
    bool m_fitsWrap = false;
    quint64 m_pasteRequest = 0;
};

using GuardedPlainTextEdit = PasteGuarded<QPlainTextEdit>;
using GuardedTextEdit = PasteGuarded<QTextEdit>;

} // namespace velk
