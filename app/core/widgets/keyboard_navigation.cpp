#include "core/widgets/keyboard_navigation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace velk {

namespace {

QPointer<KeyboardNavigation>& keyboardNavigationFilter()
{
    static QPointer<KeyboardNavigation> filter;
    return filter;
}

bool keyboardInPopup(const QWidget* widget)
{
    return widget && widget->window()->windowType() == Qt::Popup;
}

} // namespace

void KeyboardNavigation::install()
{
    if (keyboardNavigationFilter() || !qApp)
        return;
    keyboardNavigationFilter() = new KeyboardNavigation(qApp);
}

KeyboardNavigation* KeyboardNavigation::instance()
{
    return keyboardNavigationFilter();
}

KeyboardNavigation::KeyboardNavigation(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { noteFocus(now); });
}

QWidget* KeyboardNavigation::opener(const QWidget* within)
{
    if (!within)
        return nullptr;
    if (KeyboardNavigation* self = instance()) {
        QWidget* last = self->m_opener;
        if (last && last->isVisible() && within->isAncestorOf(last))
            return last;
    }
    QWidget* focused = QApplication::focusWidget();
    return focused && within->isAncestorOf(focused) ? focused : nullptr;
}

void KeyboardNavigation::noteFocus(QWidget* now)
{
    // A menu taking the keyboard is not what the user acted on: its entries open things on
    // behalf of the control that showed it.
    if (now && !keyboardInPopup(now))
        m_opener = now;
}

void KeyboardNavigation::notePress(QWidget* pressed)
{
    if (keyboardInPopup(pressed))
        return;
    for (QWidget* widget = pressed; widget; widget = widget->parentWidget()) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
            m_opener = widget;
            return;
        }
        if (widget->isWindow())
            return;
    }
}

bool KeyboardNavigation::pressWithEnter(QWidget* receiver, QKeyEvent* event)
{
    const int key = event->key();
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || event->isAutoRepeat())
        return false;
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    // Boxes and radio buttons keep Space for ticking; Enter there confirms the dialog they sit in.
    if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return false;
    if (!button->isEnabled() || !button->isVisible())
        return true;
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu()) {
        push->showMenu();
        return true;
    }
    if (auto* tool = qobject_cast<QToolButton*>(button);
        tool && tool->menu() && tool->popupMode() != QToolButton::DelayedPopup) {
        tool->showMenu();
        return true;
    }
    button->click();
    return true;
}

void KeyboardNavigation::dialogShown(QWidget* dialog)
{
    // Dialogs also sit inside the window on a dimmed layer; either way the opener lies outside.
    const auto inside = [dialog](const QWidget* widget) {
        return widget == dialog || dialog->isAncestorOf(widget);
    };
    QWidget* from = m_opener;
    if (!from || inside(from) || !from->isVisible())
        from = QApplication::focusWidget();
    if (!from || inside(from)) {
        m_returns.remove(dialog);
        return;
    }
    QList<QPointer<QWidget>> chain;
    for (QWidget* widget = from; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        chain.append(widget);
    m_returns.insert(dialog, chain);
}

void KeyboardNavigation::dialogHidden(QWidget* dialog)
{
    const QList<QPointer<QWidget>> chain = m_returns.take(dialog);
    // The opener first; when it went away with the dialog's work (a rebuilt row, say), the nearest
    // ancestor that can take the keyboard, else the nearest one still shown.
    QWidget* fallback = nullptr;
    for (const QPointer<QWidget>& widget : chain) {
        if (!widget || !widget->isVisible() || !widget->isEnabled())
            continue;
        if (widget->focusPolicy() & Qt::TabFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!fallback)
            fallback = widget;
    }
    if (fallback)
        fallback->setFocus(Qt::OtherFocusReason);
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
        return pressWithEnter(widget, static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress: {
        // A press travels up to the parents that ignore it; only its first receiver counts.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (event == m_lastPress && mouse->timestamp() == m_lastPressTime)
            return false;
        m_lastPress = event;
        m_lastPressTime = mouse->timestamp();
        notePress(widget);
        return false;
    }
    case QEvent::Show:
        if (qobject_cast<QDialog*>(widget))
            dialogShown(widget);
        return false;
    case QEvent::Hide:
        if (qobject_cast<QDialog*>(widget) && m_returns.contains(widget))
            dialogHidden(widget);
        return false;
    default:
        return false;
    }
}

} // namespace velk
