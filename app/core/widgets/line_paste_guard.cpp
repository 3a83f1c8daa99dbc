#include "core/widgets/line_paste_guard.h"

#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/text_field_menu.h"
#include "platform/clipboard.h"
#include "platform/widgets/qt_clipboard.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVariant>

#include <algorithm>
#include <optional>
#include <utility>

namespace velk {

LinePasteGuard::LinePasteGuard(QWidget* root, std::function<void(const QString&)> tell)
    : QObject(root), m_root(root), m_tell(std::move(tell))
{
}

bool LinePasteGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::ContextMenu)
        return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->isReadOnly() || qobject_cast<LimitedLineEdit*>(edit) || !guards(edit))
        return false;
    if (type == QEvent::ContextMenu) {
        // A field that hands its menu to its parent (a spin box's) or shows none is left to it.
        if (edit->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        QPointer<QLineEdit> field(edit);
        openTextFieldMenu(edit, static_cast<QContextMenuEvent*>(event)->globalPos(), [this, field] {
            if (field)
                paste(field, Source::clipboard);
        });
        event->accept();
        return true;
    }
    if (type == QEvent::KeyPress) {
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
            return false;
        paste(edit, Source::clipboard);
        return true;
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton || !clipboard ||
        !clipboard->supportsSelection())
        return false;
    // The press put the cursor at the click, where the primary selection goes.
    edit->deselect();
    paste(edit, Source::selection);
    return true;
}

bool LinePasteGuard::guards(const QWidget* edit) const
{
    // The root's window and the windows it opens (its dialogs).
    for (const QWidget* widget = edit; widget; widget = widget->parentWidget()) {
        if (widget == m_root)
            return true;
    }
    return false;
}

namespace {

// The field's own limit, when it keeps one (kTextLimitProperty).
std::optional<qsizetype> ownLimit(const QLineEdit* edit)
{
    const QVariant limit = edit->property(kTextLimitProperty);
    if (!limit.isValid())
        return std::nullopt;
    return limit.toLongLong();
}

} // namespace

void LinePasteGuard::paste(QLineEdit* edit, Source source)
{
    // A field with a limit of its own cuts by characters, which may take several units each: the
    // read is held to a generous bound and the field cuts the rest.
    constexpr qsizetype kUnitsPerCharacter = 8;
    const std::optional<qsizetype> own = ownLimit(edit);
    const qsizetype room =
        own ? *own * kUnitsPerCharacter
            : std::max<qsizetype>(0, edit->maxLength() - (edit->text().size() - edit->selectedText().size()));
    // A paste arriving after a newer one into the same field is dropped.
    const quint64 request = edit->property("velkPasteRequest").toULongLong() + 1;
    edit->setProperty("velkPasteRequest", request);
    const PasteSource from = source == Source::selection ? PasteSource::selection : PasteSource::clipboard;
    QPointer<QLineEdit> field(edit);
    readClipboardText(edit, clipboardByteCap(room), from, [this, field, request](PastedText pasted) {
        if (!field || field->isReadOnly() || field->property("velkPasteRequest").toULongLong() != request)
            return;
        if (pasted.outcome == PastedText::Outcome::unreadable) {
            m_tell(l10n().pasteUnreadable());
            return;
        }
        if (pasted.outcome != PastedText::Outcome::text)
            return;
        const std::optional<qsizetype> own = ownLimit(field);
        const qsizetype kept = field->text().size() - field->selectedText().size();
        const qsizetype left = std::max<qsizetype>(0, field->maxLength() - kept);
        bool cut = pasted.cut;
        if (pasted.text.size() > left) {
            qsizetype fits = left;
            // Never half a surrogate pair.
            if (fits > 0 && pasted.text.at(fits - 1).isHighSurrogate())
                --fits;
            pasted.text.truncate(fits);
            cut = true;
        }
        const qsizetype expected = kept + pasted.text.size();
        field->insert(pasted.text);
        // The field's own limit may have cut what went in.
        if (field->text().size() < expected)
            cut = true;
        if (cut)
            m_tell(l10n().toolTextCut(displayInteger(own ? *own : field->maxLength())));
    });
}

} // namespace velk
