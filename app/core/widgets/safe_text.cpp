#include "core/widgets/safe_text.h"

#include <QTextDocument>

namespace velk {

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString escapeMnemonic(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

} // namespace velk

#include <QPainter>
#include <QStyle>
#include <QTextOption>

namespace velk {

void drawPlainLine(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                   Qt::LayoutDirection widgetDirection)
{
    drawPlainLine(painter, rect, alignment, text, widgetDirection,
                  text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

void drawPlainLine(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
                   Qt::LayoutDirection widgetDirection, Qt::LayoutDirection textDirection)
{
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(widgetDirection, alignment & Qt::AlignHorizontal_Mask);
    const Qt::Alignment vertical = alignment & Qt::AlignVertical_Mask;
    QTextOption option(horizontal | (vertical ? vertical : Qt::AlignVCenter));
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(textDirection);
    painter.save();
    painter.setLayoutDirection(option.textDirection());
    painter.drawText(QRectF(rect), text, option);
    painter.restore();
}

Qt::LayoutDirection plainTextDirection(const QString& text, Qt::LayoutDirection fallback)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return fallback;
}

QString numberBeforeWord(const QString& number, const QString& word, Qt::LayoutDirection window)
{
    QString label = number + QLatin1Char(' ') + word;
    const Qt::LayoutDirection own = plainTextDirection(word, window);
    if (own != window)
        label.prepend(own == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E));
    return label;
}

Qt::LayoutDirection paragraphDirection(const QString& text, Qt::LayoutDirection window)
{
    if (window == Qt::RightToLeft) {
        for (const QChar c : text) {
            if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL)
                return Qt::RightToLeft;
        }
    }
    return plainTextDirection(text, window);
}

} // namespace velk

#include <QGuiApplication>
#include <QLabel>

namespace velk {

void followTextDirection(QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    const Qt::LayoutDirection window =
        parent ? parent->layoutDirection() : QGuiApplication::layoutDirection();
    label->setLayoutDirection(paragraphDirection(label->text(), window));
}

void placeAtWindowStart(QLabel* label)
{
    const QWidget* parent = label->parentWidget();
    const Qt::LayoutDirection window =
        parent ? parent->layoutDirection() : QGuiApplication::layoutDirection();
    const Qt::LayoutDirection own = paragraphDirection(label->text(), window);
    label->setLayoutDirection(own);
    // Leading and trailing are taken in the label's own direction, so the window's start edge is
    // its leading edge when the two agree and its trailing edge when they differ.
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    label->setAlignment(vertical | (own == window ? Qt::AlignLeading : Qt::AlignTrailing));
}

} // namespace velk

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace velk {

namespace {

// Keeps one field in its text's direction; lives as the field's child.
class TextDirectionFollower : public QObject {
public:
    explicit TextDirectionFollower(QPlainTextEdit* edit) : QObject(edit), m_edit(edit)
    {
        setObjectName(QStringLiteral("textDirectionFollower"));
        connect(edit, &QPlainTextEdit::textChanged, this, &TextDirectionFollower::apply);
        if (QWidget* parent = edit->parentWidget())
            parent->installEventFilter(this);
    }

    void apply()
    {
        const QWidget* parent = m_edit->parentWidget();
        const Qt::LayoutDirection window =
            parent ? parent->layoutDirection() : QGuiApplication::layoutDirection();
        // The first paragraph decides, as it does for a label; the rest of a long text is not read.
        const QString text = m_edit->document()->isEmpty() ? m_edit->placeholderText()
                                                           : m_edit->document()->firstBlock().text();
        const Qt::LayoutDirection direction = paragraphDirection(text, window);
        if (m_edit->layoutDirection() != direction)
            m_edit->setLayoutDirection(direction);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange && watched == m_edit->parentWidget())
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit* m_edit;
};

} // namespace

void followTextDirection(QPlainTextEdit* edit)
{
    if (!edit)
        return;
    // Found by name: the class has no meta-object of its own to cast by.
    auto* follower = static_cast<TextDirectionFollower*>(
        edit->findChild<QObject*>(QStringLiteral("textDirectionFollower"), Qt::FindDirectChildrenOnly));
    if (!follower)
        follower = new TextDirectionFollower(edit);
    follower->apply();
}

} // namespace velk

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

namespace velk {

namespace {

// Qt's own alignment of a label (left, read as the start by the text's direction), or the start
// asked for by name.
bool alignedToStart(Qt::Alignment alignment)
{
    return !(alignment & Qt::AlignAbsolute) && (alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeading;
}

// Keeps one label or field at the window's start edge; lives as its child.
template <typename Widget> class WindowStartKeeper : public QObject {
public:
    explicit WindowStartKeeper(Widget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("windowStartKeeper"));
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::LayoutDirectionChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        // An alignment given since (centred, say) is the widget's own.
        const Qt::Alignment now = m_widget->alignment();
        if (m_applied && now != m_applied && !alignedToStart(now))
            return;
        // An absolute edge: a plain label (and a field's placeholder) otherwise aligns by its text's
        // direction, which put an English fallback at the far side of an Arabic window. The text
        // still runs in its own.
        const Qt::Alignment edge =
            m_widget->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        m_applied = (now & Qt::AlignVertical_Mask) | edge | Qt::AlignAbsolute;
        m_widget->setAlignment(m_applied);
    }

    Widget* m_widget;
    Qt::Alignment m_applied;
};

// Found by name: the keeper has no meta-object of its own, so a search by its type would take any
// child (a theme watch, say) for one.
template <typename Widget> void keepWidgetAtWindowStart(Widget* widget)
{
    if (widget && !widget->template findChild<QObject*>(QStringLiteral("windowStartKeeper"),
                                                        Qt::FindDirectChildrenOnly))
        new WindowStartKeeper<Widget>(widget);
}

// Sees each label and single-line field as it is first polished, just before it shows.
class LabelStartEdge : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* label = qobject_cast<QLabel*>(watched); label && alignedToStart(label->alignment()))
                keepWidgetAtWindowStart(label);
            else if (auto* field = qobject_cast<QLineEdit*>(watched);
                     field && alignedToStart(field->alignment()))
                keepWidgetAtWindowStart(field);
        }
        return false;
    }
};

} // namespace

void keepAtWindowStart(QLabel* label)
{
    keepWidgetAtWindowStart(label);
}

void keepLabelsAtWindowStart(QObject* owner)
{
    QCoreApplication::instance()->installEventFilter(new LabelStartEdge(owner));
}

} // namespace velk
