#pragma once

#include "core/text/limited_text.h"
#include "core/text/text_measures.h"
#include "core/widgets/text_field_menu.h"
#include "platform/widgets/qt_clipboard.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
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
// A field with a limit reads a paste (Ctrl+V, Shift+Insert, the menu's Paste and the
// middle-click paste of the primary selection) off the UI thread and no more of it than it has room
// for: waiting for a large clipboard, or an owner that does not answer, on the UI thread holds the
// window. A paste that could not be read leaves the field as it was and says so (pasteUnreadable()).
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

    // Pastes the clipboard's text as Ctrl+V does (or the primary selection's, as the middle-click
    // does): a field with a limit reads it off the UI thread, and a result that arrives after a newer
    // paste is dropped.
    void pasteFromClipboard(PasteSource source = PasteSource::clipboard)
    {
        // The primary selection brings text only, whatever else the clipboard holds.
        if (m_pasteLimit < 0 || (source == PasteSource::clipboard && !pastesOffThread())) {
            if (source == PasteSource::clipboard)
                this->paste();
            return;
        }
        const quint64 request = ++m_pasteRequest;
        readClipboardText(this, clipboardByteCap(m_pasteLimit), source, [this, request](PastedText pasted) {
            if (request != m_pasteRequest || this->isReadOnly())
                return;
            if (pasted.outcome == PastedText::Outcome::unreadable)
                pasteUnreadable();
            else if (pasted.outcome == PastedText::Outcome::text)
                insertLimited(std::move(pasted.text), pasted.cut);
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
    // The middle-click paste goes at the click, as Qt's own does, once the selection has been read.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (m_pasteLimit >= 0 && event->button() == Qt::MiddleButton && !this->isReadOnly() && clipboard &&
            clipboard->supportsSelection()) {
            this->setTextCursor(this->cursorForPosition(event->position().toPoint()));
            event->accept();
            pasteFromClipboard(PasteSource::selection);
            return;
        }
        Edit::mouseReleaseEvent(event);
    }
    // A field the user can edit opens the app's menu, whose Paste is the field's own; one that only
    // shows its text keeps Qt's, which has no Paste and so never asks the clipboard.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (this->isReadOnly()) {
            Edit::contextMenuEvent(event);
            return;
        }
        openTextFieldMenu(this, event->globalPos(), [this] { pasteFromClipboard(); });
        event->accept();
    }

    // Whether a paste or drag of `source` brings text. Asked on every move of a drag: another
    // program's data (the platform's, fetched from its owner at each look) is judged by its formats,
    // since reading its text here brings the whole of it over, on the UI thread, for each move; what
    // it holds is read once, at the drop, and cut before it goes in.
    static bool offersText(const QMimeData* source)
    {
        if (source && source->inherits("QInternalMimeData"))
            return source->hasText();
        return pastedText(source).has_value();
    }

    bool canInsertFromMimeData(const QMimeData* source) const override { return offersText(source); }
    void insertFromMimeData(const QMimeData* source) override
    {
        if (std::optional<QString> text = pastedText(source))
            insertLimited(std::move(*text), false);
    }
    // A paste or drop was cut to the room left, or refused for want of any; after what fitted went in.
    virtual void pasteCut() {}
    // A paste's text could not be read (its owner did not hand it over in time); the field is as it was.
    virtual void pasteUnreadable() {}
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
    // Inserts what fits of `text` at the cursor; `cut` when it is already only the start of a paste.
    void insertLimited(QString text, bool cut)
    {
        if (m_pasteLimit >= 0) {
            const auto [start, end] = editedSelection();
            const qsizetype fits =
                fittingInsertion(editedText(), start, end, text, m_pasteLimit, m_pasteUnit);
            if (fits < text.size()) {
                text.truncate(fits);
                cut = true;
            }
        }
        // The wrap fits what comes before it is laid out.
        if (m_fitsWrap && holdsLongRun(text, kLongRun))
            this->setWordWrapMode(QTextOption::WrapAnywhere);
        // The cursor ends after what went in.
        if (!text.isEmpty()) {
            editWithScrollBar(this->document()->characterCount() + text.size(),
                              [this, &text] { insertPastedText(text); });
        }
        if (cut)
            pasteCut();
    }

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
