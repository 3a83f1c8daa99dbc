#include "core/widgets/limited_line_edit.h"

#include "core/design/theme_context.h"
#include "core/localization/display_numbers.h"
#include "core/localization/localization.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/text_field_menu.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace velk {

LimitedLineEdit::LimitedLineEdit(qsizetype limit, TextLimitUnit unit, QWidget* parent)
    : QLineEdit(parent), m_limit(limit), m_unit(unit)
{
    connect(this, &QLineEdit::textChanged, this, [this] { enforce(); });
}

void LimitedLineEdit::setLimit(qsizetype limit)
{
    m_limit = limit;
    // A lower limit never cuts what is already there; it only stops it growing.
    m_accepted = text();
}

void LimitedLineEdit::enforce()
{
    if (m_enforcing)
        return;
    const LimitedEdit edit = limitEdit(m_accepted, text(), m_limit, m_unit);
    if (edit.limited) {
        m_enforcing = true;
        setText(edit.text);
        setCursorPosition(static_cast<int>(edit.cursor));
        m_enforcing = false;
    }
    m_accepted = text();
    emit lengthChanged(length());
    if (edit.limited)
        emit limitReached();
}

void LimitedLineEdit::pasteFrom(PasteSource source)
{
    if (isReadOnly())
        return;
    const quint64 request = ++m_pasteRequest;
    readClipboardText(this, clipboardByteCap(m_limit), source, [this, request](PastedText pasted) {
        if (request != m_pasteRequest || isReadOnly())
            return;
        if (pasted.outcome == PastedText::Outcome::unreadable)
            emit pasteFailed();
        else if (pasted.outcome == PastedText::Outcome::text)
            insertLimited(std::move(pasted.text), pasted.cut);
    });
}

void LimitedLineEdit::insertLimited(QString pasted, bool cut)
{
    const qsizetype start = hasSelectedText() ? selectionStart() : cursorPosition();
    const qsizetype end = hasSelectedText() ? selectionEnd() : start;
    // Qt's own length cap would cut what is left silently.
    const qsizetype room = std::max<qsizetype>(0, maxLength() - (text().size() - (end - start)));
    const qsizetype fits = std::min(fittingInsertion(text(), start, end, pasted, m_limit, m_unit), room);
    if (fits < pasted.size()) {
        pasted.truncate(fits);
        cut = true;
    }
    if (!pasted.isEmpty() || hasSelectedText())
        insert(pasted);
    if (cut)
        emit limitReached();
}

void LimitedLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
        event->accept();
        pasteFrom(PasteSource::clipboard);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LimitedLineEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The press put the cursor at the click, where the primary selection goes.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && !isReadOnly() && clipboard && clipboard->supportsSelection()) {
        deselect();
        event->accept();
        pasteFrom(PasteSource::selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LimitedLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // Qt's own menu has no Paste for a read-only field, and so never asks the clipboard.
    if (isReadOnly()) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    openTextFieldMenu(this, event->globalPos(), [this] { pasteFrom(PasteSource::clipboard); });
    event->accept();
}

void LimitedLineEdit::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Text moved inside the field is already counted.
    if (isReadOnly() || !data || !data->hasText() || event->source() == this) {
        QLineEdit::dropEvent(event);
        return;
    }
    const QString dropped = data->text();
    const qsizetype at = cursorPositionAt(event->position().toPoint());
    const qsizetype room = std::max<qsizetype>(0, maxLength() - text().size());
    const qsizetype fits = std::min(fittingInsertion(text(), at, at, dropped, m_limit, m_unit), room);
    if (fits >= dropped.size()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // What does not fit never reaches the field.
    QMimeData kept;
    kept.setText(dropped.first(fits));
    QDropEvent cut(event->position(), event->possibleActions(), &kept, event->buttons(), event->modifiers(),
                   event->type());
    cut.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&cut);
    event->setDropAction(cut.dropAction());
    event->setAccepted(cut.isAccepted());
    emit limitReached();
}

namespace {

// A field's viewport that paints in the field's own direction. A painter starts in the
// application's direction whatever the widget's, so a field set apart from its window (an English
// placeholder in a right-to-left window) drew its placeholder from the far side, its full stop
// first.
class OwnDirectionViewport : public QWidget {
protected:
    void initPainter(QPainter* painter) const override
    {
        QWidget::initPainter(painter);
        painter->setLayoutDirection(layoutDirection());
    }
};

} // namespace

LimitedPlainTextEdit::LimitedPlainTextEdit(qsizetype limit, TextLimitUnit unit, QWidget* parent)
    : GuardedPlainTextEdit(parent), m_limit(limit), m_unit(unit)
{
    setPasteLimit(limit, unit);
    // The new viewport takes over what the field set up on the one it was built with.
    const QWidget* built = viewport();
    auto* own = new OwnDirectionViewport;
    own->setBackgroundRole(built->backgroundRole());
    own->setAutoFillBackground(built->autoFillBackground());
    own->setAcceptDrops(built->acceptDrops());
    own->setCursor(built->cursor());
    own->setAttribute(Qt::WA_InputMethodEnabled, built->testAttribute(Qt::WA_InputMethodEnabled));
    setViewport(own);
    document()->documentLayout()->setPaintDevice(viewport());
    connect(this, &QPlainTextEdit::textChanged, this, [this] { enforce(); });
}

void LimitedPlainTextEdit::enforce()
{
    if (m_enforcing)
        return;
    const QString now = toPlainText();
    const LimitedEdit edit = limitEdit(m_accepted, now, m_limit, m_unit);
    if (edit.limited) {
        m_enforcing = true;
        setPlainText(edit.text);
        QTextCursor cursor = textCursor();
        cursor.setPosition(static_cast<int>(edit.cursor));
        setTextCursor(cursor);
        m_enforcing = false;
    }
    m_accepted = toPlainText();
    emit lengthChanged(length());
    if (edit.limited)
        emit limitReached();
}

TextCounter::TextCounter(qsizetype limit, QWidget* parent)
    : QWidget(parent), m_label(new ElidedLabel(this)), m_notice(new ElidedLabel(this)), m_limit(limit)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_notice, 1);
    layout->addWidget(m_label);
    m_label->setAlignment(Qt::AlignTrailing);
    m_notice->setAlignment(Qt::AlignLeading);
    setLength(0);
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { showNotice(m_shown); });
}

QString TextCounter::notice() const
{
    return m_notice->text();
}

void TextCounter::showCut()
{
    showNotice(Notice::cut);
}

void TextCounter::showUnreadable()
{
    showNotice(Notice::unreadable);
}

void TextCounter::showNotice(Notice notice)
{
    m_shown = notice;
    switch (notice) {
    case Notice::none:
        m_notice->setText({});
        break;
    case Notice::cut:
        m_notice->setText(l10n().toolTextCut(displayInteger(m_limit)));
        break;
    case Notice::unreadable:
        m_notice->setText(l10n().pasteUnreadable());
        break;
    }
}

void TextCounter::setLength(qsizetype length)
{
    if (length != m_length)
        showNotice(Notice::none);
    m_length = length;
    // ASCII digits in every language, like every count the application writes.
    m_label->setText(QString::number(length) + QLatin1Char('/') + QString::number(m_limit));
    restyle();
}

QString TextCounter::text() const
{
    return m_label->text();
}

void TextCounter::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    TextStyle style = AppTypography::technicalText(theme);
    style.color = m_length >= m_limit ? theme.scheme.error : theme.scheme.onSurfaceVariant;
    m_label->setTextStyle(style);
    TextStyle notice = AppTypography::technicalText(theme);
    notice.color = theme.scheme.error;
    m_notice->setTextStyle(notice);
}

namespace {

// The box layout, at any depth under layout, that holds the widget itself.
QBoxLayout* boxHolding(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* inner = boxHolding(layout->itemAt(i)->layout(), widget))
            return inner;
    }
    return nullptr;
}

template <typename Edit> TextCounter* attachCounter(Edit* edit)
{
    QWidget* host = edit->parentWidget();
    auto* counter = new TextCounter(edit->limit(), host);
    counter->setLength(edit->length());
    QObject::connect(edit, &Edit::lengthChanged, counter, &TextCounter::setLength);
    QObject::connect(edit, &Edit::limitReached, counter, &TextCounter::showCut);
    QObject::connect(edit, &Edit::pasteFailed, counter, &TextCounter::showUnreadable);
    // Placed right under the edit when it sits in a box layout, also one nested in the host's.
    if (host) {
        if (QBoxLayout* box = boxHolding(host->layout(), edit))
            box->insertWidget(box->indexOf(edit) + 1, counter);
    }
    return counter;
}

} // namespace

TextCounter* TextCounter::attach(LimitedLineEdit* edit)
{
    return attachCounter(edit);
}
TextCounter* TextCounter::attach(LimitedPlainTextEdit* edit)
{
    return attachCounter(edit);
}

} // namespace velk
