#include "core/widgets/limited_line_edit.h"

#include "core/design/theme_context.h"
#include "core/widgets/elided_label.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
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
        emit limitReached();
    }
    m_accepted = text();
    emit lengthChanged(length());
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
        emit limitReached();
    }
    m_accepted = toPlainText();
    emit lengthChanged(length());
}

TextCounter::TextCounter(qsizetype limit, QWidget* parent)
    : QWidget(parent), m_label(new ElidedLabel(this)), m_limit(limit)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addStretch();
    layout->addWidget(m_label);
    m_label->setAlignment(Qt::AlignTrailing);
    setLength(0);
    onThemeChanged(this, [this] { restyle(); });
}

void TextCounter::setLength(qsizetype length)
{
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
