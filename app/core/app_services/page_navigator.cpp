#include "core/app_services/page_navigator.h"

#include "core/widgets/keyboard_navigation.h"

#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStackedLayout>

namespace velk {

namespace {

// Set while the back keys leave a page.
bool& pageNavigatorPoppingByKeys()
{
    static bool byKeys = false;
    return byKeys;
}

// The first control inside the page that Tab would reach.
QWidget* pageNavigatorFirstControl(QWidget* page)
{
    for (QWidget* widget = page->nextInFocusChain(); widget && widget != page;
         widget = widget->nextInFocusChain()) {
        if (!page->isAncestorOf(widget))
            continue;
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy())
            return widget;
    }
    return nullptr;
}

} // namespace

PageNavigator::PageNavigator(QWidget* parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    KeyboardNavigation::install();
    // The desktop's back keys (Alt+Left, the keyboard's Back key) leave a pushed page as its back
    // arrow does, close guards included. Escape stays with the sheets and dialogs that use it.
    for (const QKeySequence& keys :
         QKeySequence::keyBindings(QKeySequence::Back) + QList<QKeySequence>{QKeySequence(Qt::Key_Back)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_entries.empty())
                return;
            const QScopedValueRollback<bool> byKeys(pageNavigatorPoppingByKeys(), true);
            pop();
        });
    }
}

PageNavigator::~PageNavigator() = default;

void PageNavigator::setRootPage(QWidget* page)
{
    if (m_root) {
        m_stack->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = page;
    if (page) {
        m_stack->insertWidget(0, page);
        if (m_entries.empty())
            m_stack->setCurrentWidget(page);
    }
    emit changed();
}

void PageNavigator::push(const QString& name, QWidget* page, PopHandler onPopped)
{
    if (!page)
        return;
    // The control that opened the page, clicked or focused, so the keyboard can return to it.
    m_entries.push_back(
        {name, page, std::move(onPopped), {}, FocusTrail::of(KeyboardNavigation::opener(this))});
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // A page that put the keyboard somewhere on showing (a search field) keeps it there; the
    // others hold it themselves, so the back keys and scroll keys work at once.
    if (QWidget* focused = QApplication::focusWidget(); !focused || !page->isAncestorOf(focused)) {
        page->setFocus();
        // The page's first control takes it: opened from the keyboard as Tab would give it, so its
        // focus mark shows where the keyboard is at once; opened by the mouse without the mark.
        if (QWidget* first = pageNavigatorFirstControl(page))
            first->setFocus(KeyboardNavigation::keysLast() ? Qt::TabFocusReason : Qt::OtherFocusReason);
    }
    emit changed();
}

bool PageNavigator::pop(const QVariant& result)
{
    if (m_entries.empty())
        return false;
    if (const CloseGuard guard = m_entries.back().mayClose; guard && !guard())
        return false;
    Entry entry = std::move(m_entries.back());
    m_entries.pop_back();
    if (entry.page) {
        m_stack->removeWidget(entry.page);
        entry.page->hide();
        entry.page->deleteLater();
    }
    if (QWidget* top = topPage()) {
        m_stack->setCurrentWidget(top);
        // The keyboard goes back where it was before the page opened, so keyboard users keep
        // their place (and the back keys keep working).
        // Left by the keys (the back keys, or the page's own action pressed from the keyboard), it
        // is a keyboard move: the control shows its focus mark as after Tab.
        const bool byKeys = pageNavigatorPoppingByKeys() || KeyboardNavigation::keysLast();
        if (QWidget* back = entry.focusBefore.find(); back && top->isAncestorOf(back)) {
            // The stack may have handed it the keyboard already, as any other move.
            if (byKeys && back->hasFocus())
                back->clearFocus();
            back->setFocus(byKeys ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
        } else if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()) ||
                   !QApplication::focusWidget()->isVisible())
            top->setFocus(Qt::OtherFocusReason);
    }
    emit changed();
    if (entry.page)
        emit popped(entry.page);
    if (entry.onPopped)
        entry.onPopped(result);
    return true;
}

void PageNavigator::popToRoot()
{
    closeMenusAndDialogs();
    while (pop()) {
    }
}

void PageNavigator::setCloseGuard(const QWidget* page, CloseGuard guard)
{
    for (Entry& entry : m_entries) {
        if (entry.page == page)
            entry.mayClose = std::move(guard);
    }
}

void PageNavigator::closeMenusAndDialogs()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
    const QWidget* ownWindow = window();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible())
            continue;
        // Only dialogs opened over this window; a dialog's parent chain leads back to it.
        for (QWidget* owner = dialog->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner->window() == ownWindow) {
                dialog->reject();
                break;
            }
        }
    }
}

bool PageNavigator::isOnTop(const QWidget* page) const
{
    return page && topPage() == page;
}

QString PageNavigator::topName() const
{
    return m_entries.empty() ? QString() : m_entries.back().name;
}

QWidget* PageNavigator::topPage() const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->page)
            return it->page;
    }
    return m_root;
}

PageNavigator* PageNavigator::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<PageNavigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

} // namespace velk
