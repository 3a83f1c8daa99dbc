#include "core/widgets/app_dropdown.h"

#include "core/design/app_fonts.h"
#include "core/design/theme_context.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/safe_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QFocusEvent>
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

namespace {

constexpr int kEntryPadding = 16;
constexpr int kCheckSize = 20;
constexpr int kCheckGap = 12;

// One entry of the menu: the label, and the check mark at the trailing end when it is current.
class DropdownEntry : public QAbstractButton {
public:
    DropdownEntry(const QString& label, bool checked, QWidget* parent) : QAbstractButton(parent), m_checked(checked)
    {
        m_label = label;
        setAccessibleName(label);
        setProperty("current", checked);
        setProperty("label", label);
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
        const QFontMetrics metrics(labelFont());
        return metrics.horizontalAdvance(m_label) + 2 * kEntryPadding + kCheckSize + kCheckGap + 2;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppTheme& theme = ThemeContext::of(this);
        QPainter painter(this);
        if (underMouse() || hasFocus() || isDown()) {
            QColor layer = theme.scheme.onSurface;
            layer.setAlphaF(isDown() ? 0.12 : 0.08);
            painter.fillRect(rect(), layer);
        }
        const QRect content = rect().adjusted(kEntryPadding, 0, -kEntryPadding, 0);
        const QRect checkBox = QStyle::visualRect(
            layoutDirection(), content,
            QRect(content.right() - kCheckSize + 1, content.center().y() - kCheckSize / 2, kCheckSize, kCheckSize));
        QRect text = content.adjusted(0, 0, -(kCheckSize + kCheckGap), 0);
        painter.setFont(labelFont());
        painter.setPen(theme.scheme.onSurface);
        text = QStyle::visualRect(layoutDirection(), content, text);
        drawPlainLine(painter, text, Qt::AlignVCenter | Qt::AlignLeading,
                      painter.fontMetrics().elidedText(m_label, Qt::ElideRight, text.width()), layoutDirection());
        if (m_checked)
            AppIcons::paint(painter, QRectF(checkBox), AppIcon::check, theme.scheme.primary);
    }

private:
    // A label in a script of its own (a language's own name) starts with that script's family.
    QFont labelFont() const
    {
        QFont labelFont = ThemeContext::of(this).text.bodyLarge.font(font());
        labelFont.setFamilies(appFontFamiliesForText(m_label, labelFont.families()));
        return labelFont;
    }

    QString m_label;
    bool m_checked;
};

// The pop-up list; closing it without a choice reports nothing.
class DropdownMenu : public QFrame {
public:
    DropdownMenu(const QStringList& labels, int checked, QWidget* owner)
        : QFrame(owner, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        setLayoutDirection(owner->layoutDirection());
        setObjectName(QStringLiteral("appDropdownMenu"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(1, AppDropdownBase::kMenuPadding, 1, AppDropdownBase::kMenuPadding);
        m_scroll = new QScrollArea(this);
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
        for (int i = 0; i < labels.size(); ++i) {
            auto* entry = new DropdownEntry(labels.at(i), i == checked, list);
            QObject::connect(entry, &QAbstractButton::clicked, this, [this, i] { m_chosen = i; close(); });
            rows->addWidget(entry);
            m_entries.append(entry);
        }
        rows->addStretch();
        m_scroll->setWidget(list);
    }

    int chosen() const { return m_chosen; }
    // Called once when the menu goes away, with the chosen entry or -1 when dismissed.
    void setOnClosed(std::function<void(int)> onClosed) { m_onClosed = std::move(onClosed); }
    const QList<DropdownEntry*>& entries() const { return m_entries; }

    QSize preferredSize(int heightLimit) const
    {
        int natural = 0;
        for (const DropdownEntry* entry : m_entries)
            natural = std::max(natural, entry->naturalWidth());
        const int content = static_cast<int>(m_entries.size()) * AppDropdownBase::kEntryHeight +
                            2 * AppDropdownBase::kMenuPadding;
        // A list taller than the limit scrolls, and its scroll bar takes width from the entries.
        const int bar = content > heightLimit ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
        const int width = std::clamp(natural + 2 + bar, AppDropdownBase::kMenuMinWidth, AppDropdownBase::kMenuMaxWidth);
        return {width, std::min(content, heightLimit)};
    }

    void focusCurrent()
    {
        for (DropdownEntry* entry : std::as_const(m_entries)) {
            if (entry->isCurrent()) {
                entry->setFocus();
                m_scroll->ensureWidgetVisible(entry, 0, 0);
                return;
            }
        }
        if (!m_entries.isEmpty())
            m_entries.first()->setFocus();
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
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.scheme.outlineVariant, 1));
        painter.setBrush(theme.menu.background);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.menu.radius, theme.menu.radius);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // The focus may be on the scroll view rather than an entry: compare as widgets.
        const QWidget* focused = focusWidget();
        const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                        [focused](const DropdownEntry* entry) { return entry == focused; });
        const int at = found == m_entries.cend() ? -1 : int(found - m_entries.cbegin());
        switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            if (m_entries.isEmpty())
                return;
            const int step = event->key() == Qt::Key_Down ? 1 : -1;
            const int next = at < 0 ? 0 : (at + step + m_entries.size()) % m_entries.size();
            m_entries.at(next)->setFocus();
            m_scroll->ensureWidgetVisible(m_entries.at(next), 0, 0);
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (at >= 0)
                m_entries.at(at)->click();
            return;
        default:
            QFrame::keyPressEvent(event);
        }
    }

private:
    QScrollArea* m_scroll;
    QList<DropdownEntry*> m_entries;
    int m_chosen = -1;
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
    m_face = face;
    if (face) {
        face->setParent(this);
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        face->show();
    }
    updateGeometry();
    resizeEvent(nullptr);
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
    auto* menu = new DropdownMenu(m_labels, m_checked, this);
    m_menu = menu;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int screenHeight = m_screenHeightOverride > 0 ? m_screenHeightOverride : available.height();
    const QSize size = menu->preferredSize(menuHeightLimit(screenHeight));
    menu->resize(size);

    // Directly below the button, its start edge on the button's start edge, kept on the screen and,
    // beside a button at the window's edge, inside the window.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPoint at = mapToGlobal(rtl ? QPoint(width() - size.width(), height()) : QPoint(0, height()));
    const QRect inWindow = available.intersected(QRect(window()->mapToGlobal(QPoint(0, 0)), window()->size()));
    const QRect across = inWindow.width() >= size.width() ? inWindow : available;
    at.setX(std::clamp(at.x(), across.left(), std::max(across.left(), across.right() - size.width() + 1)));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() - size.height() + 1)));
    menu->move(at);

    QPointer<AppDropdownBase> self(this);
    menu->setOnClosed([self](int chosen) {
        if (!self)
            return;
        self->update();
        // Reported from the event loop, not from inside the closing menu: the callback may well
        // close the page that holds this button.
        if (chosen >= 0)
            QMetaObject::invokeMethod(
                self,
                [self, chosen] {
                    if (self)
                        emit self->entryChosen(chosen);
                },
                Qt::QueuedConnection);
    });
    menu->show();
    menu->focusCurrent();
    return true;
}

void AppDropdownBase::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

QSize AppDropdownBase::sizeHint() const
{
    if (m_face) {
        const QSize face = m_face->sizeHint();
        return {std::max(kMinimumSize, face.width()), std::max(kMinimumSize, face.height())};
    }
    return {std::max(kMinimumSize, kIconSize + kArrowSize + 16), kMinimumSize};
}

void AppDropdownBase::resizeEvent(QResizeEvent* event)
{
    if (m_face) {
        const QSize hint = m_face->sizeHint().boundedTo(size());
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
    // The state layer alone is too faint to find the keyboard by: the ring the other buttons draw.
    if (m_keyboardFocus)
        paintFocusRing(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 12);
    if (!m_icon)
        return;
    QColor ink = theme.scheme.onSurfaceVariant;
    if (!isEnabled())
        ink = QColor(theme.scheme.onSurface.red(), theme.scheme.onSurface.green(), theme.scheme.onSurface.blue(), 97);
    const int total = kIconSize + kArrowSize;
    const QRect face = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, QSize(total, kIconSize), rect());
    const QRect icon = QStyle::visualRect(layoutDirection(), face, QRect(face.left(), face.top(), kIconSize, kIconSize));
    const QRect arrow = QStyle::visualRect(
        layoutDirection(), face,
        QRect(face.left() + kIconSize, face.top() + (kIconSize - kArrowSize) / 2, kArrowSize, kArrowSize));
    AppIcons::paint(painter, QRectF(icon), *m_icon, ink);
    AppIcons::paint(painter, QRectF(arrow), AppIcon::dropDown, ink);
}

} // namespace velk
