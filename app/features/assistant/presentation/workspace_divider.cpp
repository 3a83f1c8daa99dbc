/*
 * Draws a thin bar with a grip and turns pointer drags, arrow keys and accessibility actions into
 * size changes for a neighbouring pane. It keeps no pane size: each input becomes a signed delta
 * for the callback, and the owner decides what to do with it. Drags and keys go through move(),
 * which corrects for direction, while accessibility actions go through grow(), which does not.
 * Hover and focus flags affect only the painting.
 */
#include "features/assistant/presentation/workspace_divider.h"

#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/focus_ring.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace velk {

namespace {

// A slider to assistive technology: increase and decrease step the pane without the direction
// rules of the arrow keys.
class DividerAccessible : public QAccessibleWidget {
public:
    explicit DividerAccessible(WorkspaceDivider* divider) : QAccessibleWidget(divider, QAccessible::Slider) {}

    WorkspaceDivider* divider() const { return static_cast<WorkspaceDivider*>(widget()); }

    // The name is read from the divider's current label, so it follows language changes; other
    // text kinds fall back to Qt's own answer.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return divider()->label();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction(), setFocusAction()};
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            divider()->grow(WorkspaceDivider::step);
        else if (name == decreaseAction())
            divider()->grow(-WorkspaceDivider::step);
        else if (name == setFocusAction())
            divider()->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt offers this factory objects of other classes too. Returning null for them lets Qt go on to
// its other factories.
QAccessibleInterface* dividerFactory(const QString&, QObject* object)
{
    if (auto* divider = qobject_cast<WorkspaceDivider*>(object))
        return new DividerAccessible(divider);
    return nullptr;
}

} // namespace

// Wraps the fixed string in a function, so a language change reads back the same text.
WorkspaceDivider::WorkspaceDivider(Qt::Orientation axis, const QString& label,
                                   std::function<void(double)> onChanged, bool reversed, QWidget* parent)
    : WorkspaceDivider(
          axis, [label] { return label; }, std::move(onChanged), reversed, parent)
{
}

WorkspaceDivider::WorkspaceDivider(Qt::Orientation axis, std::function<QString()> label,
                                   std::function<void(double)> onChanged, bool reversed, QWidget* parent)
    : QWidget(parent), m_axis(axis), m_onChanged(std::move(onChanged)), m_reversed(reversed)
{
    // A function-local static runs its initialiser once per process, so the first divider installs
    // the factory and later ones skip it.
    static const bool installed = [] {
        QAccessible::installFactory(dividerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    // An empty label function is allowed and gives an empty name; calling it unchecked would throw
    // std::bad_function_call.
    bindRetranslate(this, [this, label = std::move(label)] { setLabel(label ? label() : QString()); });
    setCursor(horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
    // Fixed across the bar, so it keeps the 16 pixels of sizeHint(), and expanding along it, so it
    // fills the length of the edge.
    if (horizontal())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    onThemeChanged(this, [this] { update(); });
}

QSize WorkspaceDivider::sizeHint() const
{
    return horizontal() ? QSize(16, 48) : QSize(48, 16);
}

void WorkspaceDivider::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    // Also tells assistive technology that the name changed.
    setAccessibleName(label);
}

// The input is a movement on screen, the output a change in pane size. In a left-to-right layout
// with m_reversed set, dragging right by 8 yields -8, as for a pane to the right of the bar. In
// right-to-left with m_reversed set the two flips cancel and 8 stays 8. A vertical divider ignores
// layout direction, so only m_reversed counts.
void WorkspaceDivider::move(double delta)
{
    const bool rightToLeft = horizontal() && layoutDirection() == Qt::RightToLeft;
    if (rightToLeft != m_reversed)
        delta = -delta;
    if (m_onChanged)
        m_onChanged(delta);
}

void WorkspaceDivider::grow(double delta)
{
    if (m_onChanged)
        m_onChanged(delta);
}

void WorkspaceDivider::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = ThemeContext::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    if (horizontal()) {
        painter.fillRect(QRectF(centre.x() - 0.5, 0, 1, height()), colors.outlineVariant);
    }
    const QSizeF grip = horizontal() ? QSizeF(4, 24) : QSizeF(24, 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hovered || m_focused ? colors.primary : colors.outline);
    // For a horizontal divider 16 wide and 200 high the centre is (8, 100), so the grip covers x 6
    // to 10 and y 88 to 112.
    const QRectF gripBox(centre - QPointF(grip.width() / 2, grip.height() / 2), grip);
    painter.drawRoundedRect(gripBox, 2, 2);
    // The grip's colour alone is too small a change to find the keyboard by.
    if (m_focused) {
        // The ring's radius is the grip's radius of 2 plus the gap of 4, which keeps the two
        // curves concentric. The ringed box is 12 across and still fits the 16-pixel bar.
        constexpr qreal ringGap = 4;
        paintFocusRing(painter, this, gripBox.adjusted(-ringGap, -ringGap, ringGap, ringGap), ringGap + 2);
    }
}

void WorkspaceDivider::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    double delta = 0;
    if (horizontal() && key == Qt::Key_Left)
        delta = -step;
    else if (horizontal() && key == Qt::Key_Right)
        delta = step;
    else if (!horizontal() && key == Qt::Key_Up)
        delta = -step;
    else if (!horizontal() && key == Qt::Key_Down)
        delta = step;
    // Zero means the key is not an arrow along this divider's axis. The base class ignores such a
    // key, so it can travel on to the parent.
    if (delta == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    move(delta);
}

void WorkspaceDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    // Global coordinates are needed because the divider itself shifts as the pane resizes; local
    // ones would move under the pointer and distort the next delta.
    m_lastDrag = along(event->globalPosition());
    event->accept();
}

void WorkspaceDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const double position = along(event->globalPosition());
    const double delta = position - m_lastDrag;
    // Each delta runs from the previous event, not from the press: global positions 500, 512, 509
    // send 12 and then -3. The position is stored before the callback runs.
    m_lastDrag = position;
    if (delta != 0)
        move(delta);
    event->accept();
}

void WorkspaceDivider::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    event->accept();
}

void WorkspaceDivider::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void WorkspaceDivider::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void WorkspaceDivider::focusInEvent(QFocusEvent* event)
{
    m_focused = true;
    update();
    QWidget::focusInEvent(event);
}

void WorkspaceDivider::focusOutEvent(QFocusEvent* event)
{
    m_focused = false;
    update();
    QWidget::focusOutEvent(event);
}

} // namespace velk
