#pragma once

#include "core/design/app_icons.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

namespace velk {

// One line of a menu of the drop-down's look: an entry (48 high, its label, a check mark at the
// trailing end while `checked`, an icon before the label when given) or a divider (16 high).
struct AppMenuEntry {
    QString label = {};
    bool checked = false;
    std::optional<AppIcon> icon = std::nullopt;
    bool divider = false;
    // A greyed entry is shown but takes neither the keyboard nor a click.
    bool enabled = true;

    static AppMenuEntry line() { return {QString(), false, std::nullopt, true}; }
};

// How tall such a menu may be and what room its entries keep.
struct AppMenuSize {
    // The screen height the limit is computed from; 0 for the anchor's screen.
    int screenHeight = 0;
    // The greatest height when the caller has its own rule; 0 for min(416, 68 % of the screen).
    int maxHeight = 0;
    // Room for a check mark at each entry's end; a menu of actions carries none.
    bool checkMarks = true;
};

// Where a menu of `wanted` size opens from an opener at `opener` (global rectangles): its start
// edge on the opener's, directly below it when it fits inside the window, else directly above when
// it fits there, else on the side with more room and no taller than that room (the menu scrolls),
// so it never covers its opener. Across, it stays inside the window when it is narrower than the
// window. A window too short to hold even a short menu on either side lends the screen's room.
// `window` is clipped to `screen` first.
QRect appMenuGeometry(const QRect& opener, const QSize& wanted, const QRect& window, const QRect& screen,
                      bool rightToLeft);
// The same for a menu opened from `anchor`'s rectangle `from` (the anchor's own rectangle when
// empty), inside its window and on its screen.
QRect appMenuGeometry(const QWidget* anchor, const QSize& wanted, QRect from = {});

// Opens a menu of the drop-down's look below `anchor`, its start edge on the anchor's, placed
// inside the window as appMenuGeometry says: 168 to 288 wide, at most `size`'s limit high. A longer list
// scrolls by the wheel or its scroll bar, and the entry the arrow keys, Home, End, Page Up and Page Down move
// to is highlighted and kept in view (greyed entries are passed over). A label cut to fit is read whole from
// its tool tip. `onClosed` runs once as the menu goes, with the index in `entries` of the chosen entry or -1
// when it was dismissed. Returns the menu.
QWidget* openAppMenu(QWidget* anchor, const QList<AppMenuEntry>& entries, std::function<void(int)> onClosed,
                     AppMenuSize size = {});
// The same menu opened where a context menu opens: beside `globalPos` as beside an anchor one pixel
// wide, so its start edge is at the point, below it or above it as appMenuGeometry places it.
QWidget* openAppMenuAt(QWidget* owner, const QPoint& globalPos, const QList<AppMenuEntry>& entries,
                       std::function<void(int)> onClosed, AppMenuSize size = {});

// The face and the menu of a drop-down menu button, working with entry indices; AppDropdown<T>
// below puts values on it. The menu opens directly below the button, 168 to 288 wide, at most
// min(416, 68 % of the screen height) high, one 48-high entry per value with a check mark on the
// current one. It opens and closes without animation, so reduced motion needs nothing more.
class AppDropdownBase : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumSize = 48;
    static constexpr int kArrowSize = 16;
    static constexpr int kIconSize = 24;
    static constexpr int kMenuMinWidth = 168;
    static constexpr int kMenuMaxWidth = 288;
    static constexpr int kMenuMaxHeight = 416;
    static constexpr double kMenuScreenShare = 0.68;
    static constexpr int kEntryHeight = 48;
    static constexpr int kMenuPadding = 8;

    // The tallest the menu may be on a screen of this height.
    static int menuHeightLimit(int screenHeight);

    explicit AppDropdownBase(QWidget* parent = nullptr);

    void setTooltipText(const QString& text);
    QString tooltipText() const { return m_tooltip; }
    // The face: an icon followed by the arrow, or a component of the caller's.
    void setFaceIcon(AppIcon icon);
    void setFaceWidget(QWidget* face);
    std::optional<AppIcon> faceIcon() const { return m_icon; }
    // The face of a choice field: the text at the start and the arrow at the end, inside a text
    // field's outline, across whatever width the button is laid out at (its size policy is the
    // caller's). The text is cut with an ellipsis when it does not fit.
    void setFieldText(const QString& text);
    QString fieldText() const { return m_fieldText; }
    bool isField() const { return m_field; }

    // Labels in menu order and the entry that carries the check mark (-1 for none).
    void setEntries(const QStringList& labels, int checkedIndex);
    QStringList entryLabels() const { return m_labels; }
    int checkedIndex() const { return m_checked; }

    // Opens the menu unless the button is disabled; true when it opened.
    bool openMenu();
    // The open menu, or null.
    QWidget* menu() const { return m_menu; }
    // The screen height the menu limit is computed from; 0 means the button's screen (tests set it).
    void setScreenHeightForLayout(int height) { m_screenHeightOverride = height; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void entryChosen(int index);
    // The menu came up: what a choice will need can be made while the user reads it.
    void menuOpened();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QFont fieldFont() const;
    void paintField(QPainter& painter) const;

    bool m_keyboardFocus = false;
    QString m_tooltip;
    std::optional<AppIcon> m_icon;
    QPointer<QWidget> m_face;
    bool m_field = false;
    QString m_fieldText;
    QStringList m_labels;
    int m_checked = -1;
    QPointer<QWidget> m_menu;
    int m_screenHeightOverride = 0;
};

// A drop-down menu button over values of any type: the tooltip, the current value, the values in
// menu order, how each is labelled, and the callback. Without a callback it is disabled. Choosing an
// entry calls back with its value, also when it is the current one; dismissing calls nothing.
template <typename T> class AppDropdown : public AppDropdownBase {
public:
    using LabelOf = std::function<QString(const T&)>;
    using OnSelected = std::function<void(const T&)>;

    AppDropdown(const QString& tooltip, const T& current, QList<T> values, LabelOf labelOf,
                OnSelected onSelected = {}, QWidget* parent = nullptr)
        : AppDropdownBase(parent), m_current(current), m_values(std::move(values)),
          m_labelOf(std::move(labelOf))
    {
        setTooltipText(tooltip);
        setOnSelected(std::move(onSelected));
        connect(this, &AppDropdownBase::entryChosen, this, [this](int index) {
            if (m_onSelected && index >= 0 && index < m_values.size())
                m_onSelected(m_values.at(index));
        });
        refreshEntries();
    }

    void setCurrent(const T& current)
    {
        m_current = current;
        refreshEntries();
    }
    const T& current() const { return m_current; }
    void setValues(QList<T> values)
    {
        m_values = std::move(values);
        refreshEntries();
    }
    const QList<T>& values() const { return m_values; }
    void setOnSelected(OnSelected onSelected)
    {
        m_onSelected = std::move(onSelected);
        setEnabled(static_cast<bool>(m_onSelected));
    }
    // Labels are read again, for a language change.
    void refreshEntries()
    {
        QStringList labels;
        int checked = -1;
        for (int i = 0; i < m_values.size(); ++i) {
            labels.append(m_labelOf(m_values.at(i)));
            if (checked < 0 && m_values.at(i) == m_current)
                checked = i;
        }
        setEntries(labels, checked);
    }

private:
    T m_current;
    QList<T> m_values;
    LabelOf m_labelOf;
    OnSelected m_onSelected;
};

} // namespace velk
