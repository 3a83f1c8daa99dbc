#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class QFocusEvent;
class QKeyEvent;

namespace velk {

// Where the keyboard goes back to: a control, and how to find the one that took its place when a
// rebuild replaced it meanwhile: the one shown control of the same object name (and the same
// "focusKey" property, which rows rebuilt by key carry) inside its nearest ancestor still there.
struct FocusTrail {
    static FocusTrail of(QWidget* control);
    // The control while it is shown, else its replacement, else null.
    QWidget* find() const;
    bool isEmpty() const { return chain.isEmpty(); }

    // The control and its ancestors up to its window, nearest first.
    QList<QPointer<QWidget>> chain;
    QString name;
    QVariant key;
};

// The keyboard rules every screen shares, kept in one application-wide filter rather than per
// widget: Enter or Return on a focused button presses it as Space does, and a closed dialog hands
// the keyboard back to the control that opened it (or, when that is gone, the control of the same
// name that took its place, else the nearest part of the page that is still there), so the back
// keys keep working after it.
// It also remembers that control, the opener: the widget that last took the focus or was clicked
// (tool buttons and cards take no focus from a click, yet they are what the user acted on).
// A scroll area is no Tab stop (it draws no ring, so Tab seemed to go nowhere); its controls are,
// and the scroll keys reach it from them, or from the page itself while the page holds the keyboard.
// While an in-window dialog or a sheet is up, the keys it leaves stop at it: nothing behind moves.
// A control greyed out while its work runs gets the keyboard back once it is enabled again.
// A control that gives the focus up leaves Tab and Shift+Tab going on from it; one hidden while it
// has the keyboard hands it to a neighbour in view rather than scrolling the page to the next one.
class KeyboardNavigation : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application once; later calls do nothing.
    static void install();
    static KeyboardNavigation* instance();

    // The control the user acted on last inside within (focused or clicked), else the focus
    // widget when it lies inside within, else none.
    static QWidget* opener(const QWidget* within);
    // Whether the user's last input was a key rather than a mouse press: a move made for them then
    // (a page that closes once Save, pressed with Space, has saved) is a keyboard move, and the
    // control it lands on shows its focus mark as after Tab.
    static bool keysLast();
    // Whether a focus move for this reason is the keyboard's, the one case a control shows its
    // focus ring: Tab, Shift+Tab and shortcuts are, unless the user's last input was a click (Qt
    // hands the keyboard on with the Tab reason from a control it disables or hides); a click
    // never is; any other move (a dialog handing the keyboard back, a page opening) is when the
    // user's last input was a key.
    static bool focusFromKeys(Qt::FocusReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardNavigation(QObject* parent);
    void noteFocus(QWidget* old, QWidget* now);
    // Marks a control (anything but a text field) that took the focus other than from the keyboard,
    // whose ring then stays hidden (kMouseFocusProperty).
    void noteFocusReason(QWidget* widget, const QFocusEvent* event);
    void markMouseFocus(QWidget* widget, bool byMouse);
    void returnDisplaced(QWidget* enabled);
    void notePress(QWidget* pressed);
    bool pressWithEnter(QWidget* receiver, QKeyEvent* event);
    bool scrollFromPage(QWidget* receiver, QKeyEvent* event);
    static bool scrollFromAbove(QWidget* receiver, const QKeyEvent* event);
    void dialogShown(QWidget* dialog);
    void dialogHidden(QWidget* dialog);
    void replacementShown(QWidget* shown);
    void focusedHiding(QWidget* hiding);
    void tabFromGivenUp(QWidget* receiver, const QKeyEvent* event);

    QPointer<QWidget> m_opener;
    // A control that lost the keyboard only because it was disabled (a button greyed while its
    // work saves), and where Qt put the keyboard instead: it comes back when the control is
    // enabled again and the user has not moved on meanwhile.
    QPointer<QWidget> m_displaced;
    QPointer<QWidget> m_displacedTo;
    bool m_keysLast = false;
    const QEvent* m_lastPress = nullptr;
    quint64 m_lastPressTime = 0;
    // A control that lost the keyboard because a rebuild hid it, and where Qt put the keyboard
    // instead: the control's replacement gets it once shown, while the user has not moved on.
    FocusTrail m_lost;
    QPointer<QWidget> m_lostTo;
    // A control that gave the focus up while its window stayed active (a submitted search field):
    // Tab goes on from it rather than from the window's start.
    QPointer<QWidget> m_givenUp;
    // For each open dialog: its opener, found again when a rebuild replaced it meanwhile.
    QHash<QWidget*, FocusTrail> m_returns;
};

} // namespace velk
