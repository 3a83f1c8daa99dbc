#include "core/widgets/app_dropdown.h"

#include "core/design/app_fonts.h"
#include "core/design/outlined_box.h"
#include "core/design/theme_context.h"
#include "core/design/window_compositing.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/keyboard_navigation.h"
#include "core/widgets/safe_text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace velk {

namespace app_dropdown_style {
constexpr int entryPadding = 16;
// A menu of actions keeps no room for a check mark and sits its icons closer to its edges, so its
// longest labels still fit its width beside a scroll bar.
constexpr int actionEntryPadding = 12;
constexpr int checkSize = 20;
constexpr int checkGap = 12;
constexpr int entryIconSize = 24;
constexpr int entryIconGap = 12;
constexpr int dividerHeight = 16;
// The entry the keyboard is on stands out a step more than the one under the pointer.
constexpr qreal hoverLayer = 0.08;
constexpr qreal focusLayer = 0.12;
// The arrow of a choice field and its gap to the text.
constexpr int fieldArrow = 20;
constexpr int fieldArrowGap = 8;
} // namespace app_dropdown_style

namespace {

// One entry of the menu: an optional icon and the label, and the check mark at the trailing end
// when it is current.
class DropdownEntry : public QAbstractButton {
public:
    DropdownEntry(const AppMenuEntry& entry, bool checkRoom, QWidget* parent)
        : QAbstractButton(parent), m_label(entry.label), m_checked(entry.checked), m_icon(entry.icon),
          m_checkRoom(checkRoom)
    {
        setEnabled(entry.enabled);
        setAccessibleName(m_label);
        setProperty("current", m_checked);
        setProperty("label", m_label);
        setCheckable(false);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(AppDropdownBase::kEntryHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    bool isCurrent() const { return m_checked; }
    QString label() const { return m_label; }

    int naturalWidth() const
    {
        using namespace app_dropdown_style;
        const QFontMetrics metrics(labelFont());
        return metrics.horizontalAdvance(m_label) + 2 * padding() + checkRoom() + 2 +
               (m_icon ? entryIconSize + entryIconGap : 0);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        // Cut to fit, the label is read whole from the tool tip.
        setToolTip(naturalWidth() - 2 > width() ? plainToolTip(m_label) : QString());
    }

    void paintEvent(QPaintEvent*) override
    {
        using namespace app_dropdown_style;
        const AppTheme& theme = ThemeContext::of(this);
        QPainter painter(this);
        if (isEnabled() && (underMouse() || hasFocus() || isDown())) {
            QColor layer = theme.scheme.onSurface;
            layer.setAlphaF(isDown() || hasFocus() ? focusLayer : hoverLayer);
            painter.fillRect(rect(), layer);
        }
        const QRect content = rect().adjusted(padding(), 0, -padding(), 0);
        const QRect checkBox =
            QStyle::visualRect(layoutDirection(), content,
                               QRect(content.right() - checkSize + 1, content.center().y() - checkSize / 2,
                                     checkSize, checkSize));
        QRect text = content.adjusted(0, 0, -checkRoom(), 0);
        // Greyed as the toolkit greys a disabled control's content.
        QColor ink = theme.scheme.onSurface;
        QColor iconInk = theme.scheme.onSurfaceVariant;
        if (!isEnabled()) {
            ink.setAlphaF(0.38);
            iconInk = ink;
        }
        if (m_icon) {
            const QRect icon(text.left(), text.center().y() - entryIconSize / 2, entryIconSize,
                             entryIconSize);
            AppIcons::paint(painter, QRectF(QStyle::visualRect(layoutDirection(), content, icon)), *m_icon,
                            iconInk);
            text.setLeft(text.left() + entryIconSize + entryIconGap);
        }
        painter.setFont(labelFont());
        painter.setPen(ink);
        text = QStyle::visualRect(layoutDirection(), content, text);
        drawPlainLine(painter, text, Qt::AlignVCenter | Qt::AlignLeading,
                      painter.fontMetrics().elidedText(m_label, Qt::ElideRight, text.width()),
                      layoutDirection());
        if (m_checked)
            AppIcons::paint(painter, QRectF(checkBox), AppIcon::check, theme.scheme.primary);
    }

private:
    int checkRoom() const
    {
        using namespace app_dropdown_style;
        return m_checkRoom ? checkSize + checkGap : 0;
    }
    int padding() const
    {
        using namespace app_dropdown_style;
        return m_checkRoom ? entryPadding : actionEntryPadding;
    }

    // A label in a script of its own (a language's own name) starts with that script's family.
    QFont labelFont() const
    {
        QFont labelFont = ThemeContext::of(this).text.bodyLarge.font(font());
        labelFont.setFamilies(appFontFamiliesForText(m_label, labelFont.families()));
        return labelFont;
    }

    QString m_label;
    bool m_checked;
    std::optional<AppIcon> m_icon;
    bool m_checkRoom;
};

// A line between groups of entries.
class DropdownDivider : public QWidget {
public:
    explicit DropdownDivider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(app_dropdown_style::dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, height() / 2, width(), 1), ThemeContext::of(this).dividerColor);
    }
};

// The pop-up list; closing it without a choice reports -1.
class DropdownMenu : public QFrame {
public:
    DropdownMenu(const QList<AppMenuEntry>& entries, bool checkRoom, QWidget* owner)
        : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // Rounded over what lies behind only where a compositor blends the clear corners in.
        m_rounded = translucentWindowsComposited();
        setAttribute(Qt::WA_TranslucentBackground, m_rounded);
        setLayoutDirection(owner->layoutDirection());
        setObjectName(QStringLiteral("appDropdownMenu"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(1, AppDropdownBase::kMenuPadding, 1, AppDropdownBase::kMenuPadding);
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("appDropdownMenuScroll"));
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->viewport()->setAutoFillBackground(false);
        outer->addWidget(m_scroll);
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).divider) {
                rows->addWidget(new DropdownDivider(list));
                m_contentHeight += app_dropdown_style::dividerHeight;
                continue;
            }
            auto* entry = new DropdownEntry(entries.at(i), checkRoom, list);
            QObject::connect(entry, &QAbstractButton::clicked, this, [this, i] {
                m_chosen = i;
                close();
            });
            // The keys reach the entry that has the keyboard, and a button passes the arrows on to
            // the scroll area, which would scroll the list under a highlight that stays put.
            entry->installEventFilter(this);
            rows->addWidget(entry);
            m_entries.append(entry);
            m_contentHeight += AppDropdownBase::kEntryHeight;
        }
        rows->addStretch();
        m_scroll->setWidget(list);
    }

    // Called once when the menu goes away, with the chosen entry or -1 when dismissed.
    void setOnClosed(std::function<void(int)> onClosed) { m_onClosed = std::move(onClosed); }

    QSize preferredSize(int heightLimit) const
    {
        int natural = 0;
        for (const DropdownEntry* entry : m_entries)
            natural = std::max(natural, entry->naturalWidth());
        const int content = m_contentHeight + 2 * AppDropdownBase::kMenuPadding;
        // A list taller than the limit scrolls, and its scroll bar takes width from the entries.
        const int bar = content > heightLimit ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
        const int width =
            std::clamp(natural + 2 + bar, AppDropdownBase::kMenuMinWidth, AppDropdownBase::kMenuMaxWidth);
        return {width, std::min(content, heightLimit)};
    }

    void focusCurrent()
    {
        for (DropdownEntry* entry : std::as_const(m_entries)) {
            if (entry->isCurrent() && entry->isEnabled()) {
                focusEntry(entry);
                return;
            }
        }
        if (const int first = enabledFrom(0, 1); first >= 0)
            focusEntry(m_entries.at(first));
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        if (auto onClosed = std::exchange(m_onClosed, nullptr))
            onClosed(m_chosen);
    }

    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ThemeContext::of(parentWidget());
        QPainter painter(this);
        paintOutlinedBox(painter, theme.scheme, rect(), m_rounded ? theme.menu.radius : 0,
                         theme.menu.background);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
            return true;
        return QFrame::eventFilter(watched, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (!handleKey(event))
            QFrame::keyPressEvent(event);
    }

private:
    // Escape, the arrow keys and the keys that choose; false for any other key.
    bool handleKey(QKeyEvent* event)
    {
        // The focus may be on the scroll view rather than an entry: compare as widgets.
        const QWidget* focused = focusWidget();
        const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                        [focused](const DropdownEntry* entry) { return entry == focused; });
        const int at = found == m_entries.cend() ? -1 : int(found - m_entries.cbegin());
        switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            const int count = int(m_entries.size());
            const int step = event->key() == Qt::Key_Down ? 1 : -1;
            // Round the ends, over greyed entries.
            for (int i = 1; i <= count; ++i) {
                const int next = ((at < 0 ? (step > 0 ? -1 : 0) : at) + step * i + 2 * count) % count;
                if (m_entries.at(next)->isEnabled()) {
                    focusEntry(m_entries.at(next));
                    break;
                }
            }
            return true;
        }
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (DropdownEntry* paged = pagedEntry(event->key(), at))
                focusEntry(paged);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (at >= 0)
                m_entries.at(at)->click();
            return true;
        default:
            return false;
        }
    }

    // The first entry that takes the keyboard from `from` on in the direction `step`, else -1.
    int enabledFrom(int from, int step) const
    {
        for (int i = from; i >= 0 && i < m_entries.size(); i += step)
            if (m_entries.at(i)->isEnabled())
                return i;
        return -1;
    }

    // Home and End go to the first and last entry; Page Up and Page Down move by a viewful (greyed
    // entries passed over, toward the key's end first). Null when every entry is greyed.
    DropdownEntry* pagedEntry(int key, int at) const
    {
        const int last = int(m_entries.size()) - 1;
        if (last < 0)
            return nullptr;
        const int page = std::max(1, m_scroll->viewport()->height() / AppDropdownBase::kEntryHeight - 1);
        const int from = at < 0 ? 0 : at;
        int to = 0;
        int step = 1;
        switch (key) {
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = last;
            step = -1;
            break;
        case Qt::Key_PageDown:
            to = std::min(last, from + page);
            break;
        default:
            to = std::max(0, from - page);
            step = -1;
            break;
        }
        int found = enabledFrom(to, step);
        if (found < 0)
            found = enabledFrom(to, -step);
        return found < 0 ? nullptr : m_entries.at(found);
    }

    void focusEntry(DropdownEntry* entry)
    {
        entry->setFocus();
        m_scroll->ensureWidgetVisible(entry, 0, 0);
    }

    QScrollArea* m_scroll;
    QList<DropdownEntry*> m_entries;
    int m_contentHeight = 0;
    int m_chosen = -1;
    bool m_rounded = true;
    std::function<void(int)> m_onClosed;
};

} // namespace

int AppDropdownBase::menuHeightLimit(int screenHeight)
{
    return std::min(kMenuMaxHeight, static_cast<int>(std::floor(screenHeight * kMenuScreenShare)));
}

AppDropdownBase::AppDropdownBase(QWidget* parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleDescription(QString());
    connect(this, &QAbstractButton::clicked, this, [this] { openMenu(); });
    connect(&ThemeContext::instance(), &ThemeContext::changed, this, [this] { update(); });
}

void AppDropdownBase::setTooltipText(const QString& text)
{
    m_tooltip = text;
    setToolTip(plainToolTip(text));
    setAccessibleName(text);
}

void AppDropdownBase::setFaceIcon(AppIcon icon)
{
    m_icon = icon;
    m_field = false;
    if (m_face) {
        m_face->deleteLater();
        m_face = nullptr;
    }
    updateGeometry();
    update();
}

void AppDropdownBase::setFaceWidget(QWidget* face)
{
    if (m_face && m_face != face)
        m_face->deleteLater();
    m_icon.reset();
    m_field = false;
    m_face = face;
    if (face) {
        face->setParent(this);
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        face->show();
    }
    updateGeometry();
    resizeEvent(nullptr);
}

void AppDropdownBase::setFieldText(const QString& text)
{
    // Callers set it on every change of what they show; only a new text lays the button out again.
    if (m_field && m_fieldText == text)
        return;
    if (m_face) {
        m_face->deleteLater();
        m_face = nullptr;
    }
    m_icon.reset();
    m_field = true;
    m_fieldText = text;
    updateGeometry();
    update();
}

void AppDropdownBase::setEntries(const QStringList& labels, int checkedIndex)
{
    m_labels = labels;
    m_checked = checkedIndex >= 0 && checkedIndex < labels.size() ? checkedIndex : -1;
}

bool AppDropdownBase::openMenu()
{
    if (!isEnabled())
        return false;
    if (m_menu)
        m_menu->close();
    QList<AppMenuEntry> entries;
    for (int i = 0; i < m_labels.size(); ++i)
        entries.append({m_labels.at(i), i == m_checked});
    QPointer<AppDropdownBase> self(this);
    m_menu = openAppMenu(this, entries,
                         [self](int chosen) {
                             if (!self)
                                 return;
                             self->update();
                             // Reported from the event loop, not from inside the closing menu: the callback
                             // may well close the page that holds this button.
                             if (chosen >= 0)
                                 QMetaObject::invokeMethod(
                                     self,
                                     [self, chosen] {
                                         if (self)
                                             emit self->entryChosen(chosen);
                                     },
                                     Qt::QueuedConnection);
                         },
                         {m_screenHeightOverride});
    emit menuOpened();
    return true;
}

QRect appMenuGeometry(const QRect& opener, const QSize& wanted, const QRect& window, const QRect& screen,
                      bool rightToLeft)
{
    const QRect inWindow = window.intersected(screen);
    // A window too short for even a short menu beside the opener lends the screen's room.
    const int shortMenu =
        std::min(wanted.height(), AppDropdownBase::kEntryHeight + 2 * AppDropdownBase::kMenuPadding);
    const auto roomIn = [&opener](const QRect& area) {
        return std::pair{area.y() + area.height() - (opener.y() + opener.height()), opener.y() - area.y()};
    };
    QRect tall = inWindow.isEmpty() ? screen : inWindow;
    if (const auto [below, above] = roomIn(tall); std::max(below, above) < shortMenu)
        tall = screen;
    const auto [below, above] = roomIn(tall);
    int top = opener.y() + opener.height();
    int height = wanted.height();
    // Below where it fits, else above where it fits, else the roomier side, scrolling.
    if (wanted.height() > below) {
        if (wanted.height() <= above) {
            top = opener.y() - wanted.height();
        } else if (below >= above && below > 0) {
            height = below;
        } else if (above > 0) {
            height = above;
            top = tall.y();
        } else {
            // The opener lies outside the area: the menu at least stays on it.
            height = std::min(wanted.height(), tall.height());
            top = std::clamp(top, tall.y(), tall.y() + tall.height() - height);
        }
    }

    const QRect across = !inWindow.isEmpty() && inWindow.width() >= wanted.width() ? inWindow : screen;
    int left = rightToLeft ? opener.x() + opener.width() - wanted.width() : opener.x();
    left = std::clamp(left, across.x(), std::max(across.x(), across.x() + across.width() - wanted.width()));
    return {left, top, wanted.width(), height};
}

QRect appMenuGeometry(const QWidget* anchor, const QSize& wanted, QRect from)
{
    if (from.isEmpty())
        from = anchor->rect();
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QWidget* window = anchor->window();
    return appMenuGeometry(QRect(anchor->mapToGlobal(from.topLeft()), from.size()), wanted,
                           QRect(window->mapToGlobal(QPoint(0, 0)), window->size()), available,
                           anchor->layoutDirection() == Qt::RightToLeft);
}

namespace {

// Opens the menu beside `from` (in the anchor's coordinates; the whole anchor when empty), placed as
// appMenuGeometry says.
QWidget* openAppMenuBeside(QWidget* anchor, const QList<AppMenuEntry>& entries,
                           std::function<void(int)> onClosed, AppMenuSize limits, const QRect& from)
{
    auto* menu = new DropdownMenu(entries, limits.checkMarks, anchor);
    const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int limit = limits.maxHeight > 0
                          ? limits.maxHeight
                          : AppDropdownBase::menuHeightLimit(limits.screenHeight > 0 ? limits.screenHeight
                                                                                     : available.height());
    QSize size = menu->preferredSize(limit);
    QRect place = appMenuGeometry(anchor, size, from);
    // Shortened to the room beside the anchor, it scrolls and its scroll bar needs width.
    if (place.height() < size.height()) {
        size = menu->preferredSize(place.height());
        place = appMenuGeometry(anchor, size, from);
    }
    menu->setGeometry(place);
    menu->setOnClosed(std::move(onClosed));
    menu->show();
    menu->focusCurrent();
    return menu;
}

} // namespace

QWidget* openAppMenu(QWidget* anchor, const QList<AppMenuEntry>& entries, std::function<void(int)> onClosed,
                     AppMenuSize limits)
{
    return openAppMenuBeside(anchor, entries, std::move(onClosed), limits, {});
}

QWidget* openAppMenuAt(QWidget* owner, const QPoint& globalPos, const QList<AppMenuEntry>& entries,
                       std::function<void(int)> onClosed, AppMenuSize limits)
{
    // Beside a point as beside an anchor one pixel wide.
    return openAppMenuBeside(owner, entries, std::move(onClosed), limits,
                             QRect(owner->mapFromGlobal(globalPos), QSize(1, 1)));
}

void AppDropdownBase::focusInEvent(QFocusEvent* event)
{
    // Back from another window, the focus is where it was: so is its ring. Back from its own menu it
    // shows one only when the menu was left by the keys.
    if (event->reason() != Qt::ActiveWindowFocusReason)
        m_keyboardFocus = KeyboardNavigation::focusFromKeys(event->reason());
    QAbstractButton::focusInEvent(event);
}

QSize AppDropdownBase::sizeHint() const
{
    if (m_field) {
        // As high as a text field of the same theme, so the two line up in a row.
        const InputDecorationStyle& in = ThemeContext::of(this).input;
        const QFontMetrics metrics(fieldFont());
        const int chrome = 2 * (in.contentPadding + in.borderWidth);
        return {std::max(kMinimumSize, metrics.horizontalAdvance(m_fieldText) +
                                           app_dropdown_style::fieldArrowGap +
                                           app_dropdown_style::fieldArrow + chrome),
                std::max(kMinimumSize, metrics.height() + chrome)};
    }
    if (m_face) {
        const QSize face = m_face->sizeHint().expandedTo(m_face->minimumSize());
        return {std::max(kMinimumSize, face.width()), std::max(kMinimumSize, face.height())};
    }
    return {std::max(kMinimumSize, kIconSize + kArrowSize + 16), kMinimumSize};
}

void AppDropdownBase::resizeEvent(QResizeEvent* event)
{
    if (m_face) {
        // A face that asks for a minimum height gets it, centred like any other.
        const QSize hint = m_face->sizeHint().expandedTo(m_face->minimumSize()).boundedTo(size());
        m_face->setGeometry(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, hint, rect()));
    }
    if (event)
        QAbstractButton::resizeEvent(event);
}

void AppDropdownBase::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = ThemeContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (underMouse() || isDown() || m_menu || (hasFocus() && m_keyboardFocus))) {
        QColor layer = theme.scheme.onSurface;
        layer.setAlphaF(isDown() || m_menu ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
    }
    if (m_field) {
        paintField(painter);
        return;
    }
    // The state layer alone is too faint to find the keyboard by: the ring the other buttons draw.
    if (m_keyboardFocus)
        paintFocusRing(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 12);
    if (!m_icon)
        return;
    QColor ink = theme.scheme.onSurfaceVariant;
    if (!isEnabled())
        ink = QColor(theme.scheme.onSurface.red(), theme.scheme.onSurface.green(),
                     theme.scheme.onSurface.blue(), 97);
    const int total = kIconSize + kArrowSize;
    const QRect face =
        QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, QSize(total, kIconSize), rect());
    const QRect icon =
        QStyle::visualRect(layoutDirection(), face, QRect(face.left(), face.top(), kIconSize, kIconSize));
    const QRect arrow = QStyle::visualRect(
        layoutDirection(), face,
        QRect(face.left() + kIconSize, face.top() + (kIconSize - kArrowSize) / 2, kArrowSize, kArrowSize));
    AppIcons::paint(painter, QRectF(icon), *m_icon, ink);
    AppIcons::paint(painter, QRectF(arrow), AppIcon::dropDown, ink);
}

QFont AppDropdownBase::fieldFont() const
{
    return ThemeContext::of(this).text.bodyLarge.font(font());
}

void AppDropdownBase::paintField(QPainter& painter) const
{
    using namespace app_dropdown_style;
    const AppTheme& theme = ThemeContext::of(this);
    const InputDecorationStyle& in = theme.input;
    const QColor& ink = theme.scheme.onSurface;
    // Outlined like the text fields: the focused border while the keyboard is on it or the menu is open.
    const bool focused = (hasFocus() && m_keyboardFocus) || m_menu;
    const int border = focused ? in.focusedBorderWidth : in.borderWidth;
    QColor outline = focused ? in.focusedBorder : in.border;
    QColor text = ink;
    QColor arrow = theme.scheme.onSurfaceVariant;
    if (!isEnabled()) {
        outline = ink;
        outline.setAlphaF(0.12);
        text.setAlphaF(0.38);
        arrow.setAlphaF(0.38);
    }
    const QRectF shape = QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    painter.setPen(QPen(outline, border));
    painter.setBrush(in.filled ? in.fillColor : QColor(Qt::transparent));
    painter.drawRoundedRect(shape, in.radius, in.radius);
    if (isEnabled() && (underMouse() || isDown())) {
        QColor layer = ink;
        layer.setAlphaF(isDown() ? 0.12 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawRoundedRect(shape, in.radius, in.radius);
    }
    const QRect content =
        rect().adjusted(in.contentPadding + in.borderWidth, 0, -(in.contentPadding + in.borderWidth), 0);
    const QRect arrowBox =
        QStyle::visualRect(layoutDirection(), content,
                           QRect(content.right() - fieldArrow + 1, content.center().y() - fieldArrow / 2,
                                 fieldArrow, fieldArrow));
    AppIcons::paint(painter, QRectF(arrowBox), AppIcon::dropDown, arrow);
    const QRect label = QStyle::visualRect(layoutDirection(), content,
                                           content.adjusted(0, 0, -(fieldArrow + fieldArrowGap), 0));
    painter.setFont(fieldFont());
    painter.setPen(text);
    drawPlainLine(painter, label, Qt::AlignVCenter | Qt::AlignLeading,
                  painter.fontMetrics().elidedText(m_fieldText, Qt::ElideRight, label.width()),
                  layoutDirection());
}

} // namespace velk
