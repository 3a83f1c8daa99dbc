#pragma once

#include "core/widgets/keyboard_navigation.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedLayout;

namespace velk {

// The window's stack of full pages: named pages pushed over the root page, each popped with a
// result for whoever pushed it. Dialogs open with open(), never exec(), so popping to the root
// can close them and checks after an asynchronous step see the truth.
class PageNavigator : public QWidget {
    Q_OBJECT
public:
    using PopHandler = std::function<void(const QVariant& result)>;

    explicit PageNavigator(QWidget* parent = nullptr);
    ~PageNavigator() override;

    // The page under every other; the navigator takes ownership.
    void setRootPage(QWidget* page);
    QWidget* rootPage() const { return m_root; }

    // Shows the page on top; the navigator owns it until it is popped. onPopped gets the pop's
    // result (an invalid QVariant when popped without one, or by popping to the root).
    void push(const QString& name, QWidget* page, PopHandler onPopped = {});
    // Removes the top page (never the root); false when only the root is shown.
    bool pop(const QVariant& result = {});
    // Closes open menus and dialogs of this window and pops every page above the root, stopping
    // at a page whose close guard refuses.
    void popToRoot();

    // Whether a pushed page may be removed by a pop: asked before pop() or popToRoot() removes
    // it. A guard that answers false keeps the page on top and the pop fails; it may then start
    // whatever the page does instead (ask to discard, say). A page that closes itself clears or
    // satisfies its own guard first. An empty guard removes it.
    using CloseGuard = std::function<bool()>;
    void setCloseGuard(const QWidget* page, CloseGuard guard);

    // Whether the page is the one shown on top (the root counts when nothing is pushed).
    bool isOnTop(const QWidget* page) const;
    // The top page's name; empty for the root.
    QString topName() const;
    // Pushed pages above the root.
    int depth() const { return int(m_entries.size()); }
    QWidget* topPage() const;

    // The navigator that holds the widget, or none.
    static PageNavigator* of(const QWidget* widget);

signals:
    // The top page changed.
    void changed();
    // A pushed page was just removed (it is deleted later); for pages that save on leaving,
    // which must not mistake a page pushed over them for being left.
    void popped(QWidget* page);

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
        PopHandler onPopped;
        CloseGuard mayClose;
        // Where the keyboard was when this page covered it, to return there when it leaves (or to
        // the control that replaced it, when the page's work rebuilt the one below).
        FocusTrail focusBefore;
    };
    void closeMenusAndDialogs();

    QStackedLayout* m_stack;
    QPointer<QWidget> m_root;
    std::vector<Entry> m_entries;
};

} // namespace velk
