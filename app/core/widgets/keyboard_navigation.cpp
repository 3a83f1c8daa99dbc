#include "core/widgets/keyboard_navigation.h"

#include "core/design/app_style_sheet.h"
#include "core/widgets/modal_layer.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>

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

bool keyboardScrollKey(const QKeyEvent* event)
{
    // Ctrl+Home and Ctrl+End go to the page's ends as Home and End do.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier)
        return event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// The page's main scroll area: the largest one shown inside it that has something to scroll.
QScrollArea* keyboardPageScroll(const QWidget* page)
{
    QScrollArea* best = nullptr;
    qint64 bestArea = 0;
    for (QScrollArea* area : page->findChildren<QScrollArea*>()) {
        const qint64 size = qint64(area->width()) * area->height();
        const bool scrolls =
            area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0;
        if (area->isVisible() && area->isEnabled() && scrolls && size > bestArea) {
            best = area;
            bestArea = size;
        }
    }
    return best;
}

// Moves the area as its scroll keys do, Home and End too, which a scroll area leaves to its parents.
// False when it has nothing to scroll up or down, so the key goes on to whoever else may take it.
bool keyboardScrollBy(QScrollArea* area, int key)
{
    QScrollBar* bar = area->verticalScrollBar();
    if (bar->maximum() <= bar->minimum())
        return false;
    switch (key) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    default:
        return false;
    }
}

bool keyboardCanTake(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

const char* const keyboardFocusKey = "focusKey";

// The user's last input was a mouse press (not merely no key yet): Qt moves the keyboard on with the
// Tab reason from a control it disables or hides, which after a click is no keyboard move.
bool keyboardMouseLast = false;

// Whose focus ring a move other than the keyboard's leaves hidden: every control but a text field,
// which keeps its focused outline however it was focused, as the place typing goes.
bool keyboardMarksMouseFocus(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QComboBox*>(widget))
        return false;
    return widget->focusPolicy() != Qt::NoFocus;
}

// Whether the control shows on screen: not scrolled out of its scroll area's view.
bool keyboardInView(const QWidget* widget)
{
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

} // namespace

FocusTrail FocusTrail::of(QWidget* control)
{
    FocusTrail trail;
    if (!control)
        return trail;
    for (QWidget* widget = control; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        trail.chain.append(widget);
    trail.name = control->objectName();
    trail.key = control->property(keyboardFocusKey);
    return trail;
}

QWidget* FocusTrail::find() const
{
    if (chain.isEmpty())
        return nullptr;
    if (QWidget* control = chain.first(); control && control->isVisible())
        return control;
    if (name.isEmpty())
        return nullptr;
    for (int i = 1; i < chain.size(); ++i) {
        QWidget* ancestor = chain.at(i);
        if (!ancestor || !ancestor->isVisible())
            continue;
        QWidget* found = nullptr;
        for (QWidget* candidate : ancestor->findChildren<QWidget*>(name)) {
            if (candidate == chain.first() || !keyboardCanTake(candidate) ||
                candidate->property(keyboardFocusKey) != key)
                continue;
            if (found)
                return nullptr;
            found = candidate;
        }
        if (found)
            return found;
    }
    return nullptr;
}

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
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { noteFocus(old, now); });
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

bool KeyboardNavigation::keysLast()
{
    KeyboardNavigation* self = instance();
    return self && self->m_keysLast;
}

bool KeyboardNavigation::focusFromKeys(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return !keyboardMouseLast;
    case Qt::MouseFocusReason:
        return false;
    default:
        return keysLast();
    }
}

void KeyboardNavigation::noteFocus(QWidget* old, QWidget* now)
{
    // Focus gone to nothing while the window stays active: the control cleared it itself.
    if (now || !old || QApplication::activeWindow() != old->window())
        m_givenUp.clear();
    else
        m_givenUp = old;
    // Qt hands the keyboard on when the focused control is disabled; that is not the user acting
    // elsewhere, so the opener stays and the control gets the keyboard back when enabled.
    // Qt may also find nowhere else to put it (the page's other controls greyed out too).
    if (old && !old->isEnabled() && old->isVisible() && (!now || !keyboardInPopup(now))) {
        m_displaced = old;
        m_displacedTo = now;
        return;
    }
    // Qt moves the keyboard on from a control that a rebuild hides; the user did not act either.
    const bool hidden =
        old && now && !old->isVisible() && !keyboardInPopup(now) && old->window() == now->window();
    if (hidden && old == m_displacedTo) {
        m_displacedTo = now;
        return;
    }
    if (hidden && !qobject_cast<QDialog*>(old->window())) {
        if (old != m_lostTo)
            m_lost = FocusTrail::of(old);
        m_lostTo = now;
        return;
    }
    if (now != m_displacedTo) {
        m_displaced.clear();
        m_displacedTo.clear();
    }
    if (now != m_lostTo) {
        m_lost = {};
        m_lostTo.clear();
    }
    // A menu taking the keyboard is not what the user acted on: its entries open things on
    // behalf of the control that showed it. Nor is the control the keyboard goes back to as the
    // menu closes: a tool button that showed it took no focus from its click.
    if (now && !keyboardInPopup(now) && !(old && keyboardInPopup(old)))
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

void KeyboardNavigation::returnDisplaced(QWidget* enabled)
{
    if (enabled != m_displaced || !enabled->isEnabled())
        return;
    QWidget* control = m_displaced;
    QWidget* focused = QApplication::focusWidget();
    m_displaced.clear();
    const bool stayed =
        focused ? focused == m_displacedTo && control->window() == focused->window() : !m_displacedTo;
    m_displacedTo.clear();
    if (stayed && control->isVisible() && (control->focusPolicy() & Qt::TabFocus))
        control->setFocus(Qt::OtherFocusReason);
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

bool KeyboardNavigation::scrollFromPage(QWidget* receiver, QKeyEvent* event)
{
    // Only a page that holds the keyboard itself (a navigator hands it a freshly pushed page with
    // nothing in it taking the focus); a control's own keys stay its own.
    if (receiver != QApplication::focusWidget() || receiver->focusPolicy() != Qt::NoFocus ||
        !keyboardScrollKey(event))
        return false;
    QScrollArea* area = keyboardPageScroll(receiver);
    // Moved here rather than sent to the area: a key the area ignores travels back up to the page.
    return area && keyboardScrollBy(area, event->key());
}

bool KeyboardNavigation::scrollFromAbove(QWidget* receiver, const QKeyEvent* event)
{
    // Page Up/Down, Home and End left by a control outside the page's scroll area (a header's back
    // button, where a page opens with the keyboard) move the page as they do from inside it. The
    // arrows stay the controls': a row of buttons moves along them.
    const int key = event->key();
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == receiver || !receiver->isAncestorOf(focused) || !keyboardScrollKey(event) ||
        key == Qt::Key_Up || key == Qt::Key_Down)
        return false;
    QScrollArea* area = keyboardPageScroll(receiver);
    // A scroll area holding the control had the key first and left it.
    return area && !area->isAncestorOf(focused) && keyboardScrollBy(area, key);
}

void KeyboardNavigation::tabFromGivenUp(QWidget* receiver, const QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key != Qt::Key_Tab && key != Qt::Key_Backtab) || (modifiers & ~Qt::ShiftModifier))
        return;
    QWidget* from = m_givenUp;
    if (!from || QApplication::focusWidget() || !receiver->isWindow() || from->window() != receiver ||
        !keyboardCanTake(from))
        return;
    // Back on the control for a moment; the window's own Tab handling then moves on from it.
    from->setFocus(Qt::OtherFocusReason);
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
    m_returns.insert(dialog, FocusTrail::of(from));
}

void KeyboardNavigation::dialogHidden(QWidget* dialog)
{
    const FocusTrail back = m_returns.take(dialog);
    const QList<QPointer<QWidget>>& chain = back.chain;
    // The opener first, or the control that replaced it when the dialog's work rebuilt its row;
    // else the nearest ancestor that can take the keyboard, else the nearest one still shown.
    QWidget* target = nullptr;
    QWidget* fallback = nullptr;
    if (QWidget* found = back.find(); found && found != chain.first() && keyboardCanTake(found))
        target = found;
    const bool replaced = target != nullptr;
    for (const QPointer<QWidget>& widget : chain) {
        if (target)
            break;
        if (!widget || !widget->isVisible() || !widget->isEnabled())
            continue;
        if (widget->focusPolicy() & Qt::TabFocus) {
            target = widget;
            break;
        }
        if (!fallback)
            fallback = widget;
    }
    if (!target)
        target = fallback;
    if (!target)
        return;
    target->setFocus(Qt::OtherFocusReason);
    // The opener's replacement may show only once the rebuild is laid out: it takes the keyboard then.
    if (QWidget* opener = chain.isEmpty() ? nullptr : chain.first().data();
        !replaced && (!opener || !opener->isVisible()) && !back.name.isEmpty()) {
        m_lost = back;
        m_lostTo = QApplication::focusWidget();
    }
    // An opener greyed out while the dialog's work saves gets the keyboard back once enabled.
    QWidget* opener = chain.isEmpty() ? nullptr : chain.first().data();
    if (opener && opener != target && opener->isVisible() && !opener->isEnabled() &&
        (opener->focusPolicy() & Qt::TabFocus) && QApplication::focusWidget()) {
        m_displaced = opener;
        m_displacedTo = QApplication::focusWidget();
    }
}

void KeyboardNavigation::replacementShown(QWidget* shown)
{
    if (shown->objectName() != m_lost.name || !keyboardCanTake(shown))
        return;
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != m_lostTo)
        return;
    if (m_lost.find() != shown)
        return;
    m_lost = {};
    m_lostTo.clear();
    shown->setFocus(Qt::OtherFocusReason);
}

void KeyboardNavigation::noteFocusReason(QWidget* widget, const QFocusEvent* event)
{
    if (!keyboardMarksMouseFocus(widget))
        return;
    // The look is chosen as the focus comes; leaving (to a menu, to nothing as a page changes, to
    // another window) keeps it for the way back.
    if (event->lostFocus())
        return;
    // The window going away and coming back leaves the control the look it had (the window system
    // may do so on its own as a menu's grab ends). A control that first gets the keyboard so (in a
    // dialog window just opened, or in one on the window's own layer given the keyboard while a
    // menu held it) shows no ring when the user's last input was a click.
    if (event->reason() == Qt::ActiveWindowFocusReason) {
        if (widget->property(kMouseFocusProperty).isNull())
            markMouseFocus(widget, keyboardMouseLast);
        return;
    }
    markMouseFocus(widget, !focusFromKeys(event->reason()));
}

void KeyboardNavigation::focusedHiding(QWidget* hiding)
{
    // Qt would hand the keyboard to the next control in the chain and scroll the page to it; a
    // neighbour already in view takes it instead (the next one, else the one before), else the
    // scroll area itself, so the page stays where the user left it.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != hiding && !hiding->isAncestorOf(focused)) || hiding->isWindow() ||
        qobject_cast<QDialog*>(hiding) || keyboardInPopup(hiding))
        return;
    QScrollArea* area = nullptr;
    for (QWidget* up = hiding->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if ((area = qobject_cast<QScrollArea*>(up)))
            break;
    if (!area || !area->widget() || !area->widget()->isAncestorOf(hiding) || !area->isVisible())
        return;
    const auto takes = [hiding, area](QWidget* widget) {
        return widget != hiding && !hiding->isAncestorOf(widget) && area->widget()->isAncestorOf(widget) &&
               keyboardCanTake(widget) && !widget->focusProxy() && keyboardInView(widget);
    };
    // Along the chain while it stays on the page's content, never round past its ends.
    const auto inContent = [area](const QWidget* widget) { return area->widget()->isAncestorOf(widget); };
    QWidget* neighbour = nullptr;
    for (QWidget* next = hiding->nextInFocusChain(); next && next != hiding && inContent(next) && !neighbour;
         next = next->nextInFocusChain())
        if (takes(next))
            neighbour = next;
    for (QWidget* previous = hiding->previousInFocusChain();
         previous && previous != hiding && inContent(previous) && !neighbour;
         previous = previous->previousInFocusChain())
        if (takes(previous))
            neighbour = previous;
    const FocusTrail trail = FocusTrail::of(focused);
    (neighbour ? neighbour : static_cast<QWidget*>(area))->setFocus(Qt::OtherFocusReason);
    // Its replacement, once a rebuild shows one, still gets the keyboard back.
    m_lost = trail;
    m_lostTo = QApplication::focusWidget();
}

void KeyboardNavigation::markMouseFocus(QWidget* widget, bool byMouse)
{
    const QVariant look = widget->property(kMouseFocusProperty);
    if (!look.isNull() && look.toBool() == byMouse)
        return;
    widget->setProperty(kMouseFocusProperty, byMouse);
    // The sheet reads the property when the button is polished.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

bool KeyboardNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->spontaneous()) {
            m_keysLast = true;
            keyboardMouseLast = false;
        }
        // A key that an open dialog or sheet left stops at its layer: the page behind it neither
        // scrolls nor acts while it is up.
        if (QWidget* layer = ModalLayer::topIn(widget);
            layer && widget != layer && widget->isAncestorOf(layer)) {
            key->accept();
            return true;
        }
        if (pressWithEnter(widget, key) || scrollFromPage(widget, key))
            return true;
        if (scrollFromAbove(widget, key)) {
            key->accept();
            return true;
        }
        tabFromGivenUp(widget, key);
        // Home or End that a focused control left to its parents: the scroll area holding it
        // goes to its top or end, as Page Up and Page Down already move it.
        if (auto* area = qobject_cast<QScrollArea*>(widget);
            area && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && keyboardScrollKey(key) &&
            keyboardScrollBy(area, key->key())) {
            key->accept();
            return true;
        }
        return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        noteFocusReason(widget, static_cast<QFocusEvent*>(event));
        return false;
    case QEvent::EnabledChange:
        if (widget == m_displaced)
            returnDisplaced(widget);
        return false;
    case QEvent::Polish:
        // Only the default policy: a screen that chose another keeps it.
        if (auto* area = qobject_cast<QScrollArea*>(widget); area && area->focusPolicy() == Qt::StrongFocus)
            area->setFocusPolicy(Qt::ClickFocus);
        return false;
    case QEvent::MouseButtonPress: {
        if (event->spontaneous()) {
            m_keysLast = false;
            keyboardMouseLast = true;
        }
        // A click on the button that holds the keyboard moves no focus, yet the user is on the mouse now.
        if (widget->hasFocus() && keyboardMarksMouseFocus(widget) && (widget->focusPolicy() & Qt::ClickFocus))
            markMouseFocus(widget, true);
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
        else if (!m_lost.isEmpty() && m_lostTo && widget->objectName() == m_lost.name)
            // Checked once the rebuild that shows it has finished (its row laid out, enabled).
            QMetaObject::invokeMethod(
                this,
                [this, shown = QPointer<QWidget>(widget)] {
                    if (shown && !m_lost.isEmpty())
                        replacementShown(shown);
                },
                Qt::QueuedConnection);
        return false;
    case QEvent::Hide:
        if (qobject_cast<QDialog*>(widget) && m_returns.contains(widget))
            dialogHidden(widget);
        else if (!event->spontaneous())
            focusedHiding(widget);
        return false;
    default:
        return false;
    }
}

} // namespace velk
