/*
 * Builds a column of badge, message and optional action, and keeps its colours in step with the
 * theme. The badge looks its colours up on each paint, so a repaint is enough for it, while the
 * message has a stored text style that restyle() must set again. That happens on a theme change
 * and on a move to another parent. Announcements come from showEvent() and from setMessage() while
 * visible.
 */
#include "core/widgets/app_empty_state.h"

#include "core/design/theme_context.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velk {

namespace {

// The icon on a filled circle in the secondary container colours.
class EmptyStateBadge : public QWidget {
public:
    EmptyStateBadge(AppIcon icon, QWidget* parent) : QWidget(parent), m_icon(icon)
    {
        setFixedSize(AppEmptyState::kCircle, AppEmptyState::kCircle);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = ThemeContext::of(this).scheme;
        // The container colours may be unset in a scheme; fill and ink each fall back on their own
        // to the plain secondary pair.
        const QColor fill = s.secondaryContainer.isValid() ? s.secondaryContainer : s.secondary;
        const QColor ink = s.onSecondaryContainer.isValid() ? s.onSecondaryContainer : s.onSecondary;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(rect()));
        // (48 - 24) / 2 = 12 on each side, so the icon fills 12 to 36 of the circle's box.
        const qreal inset = (AppEmptyState::kCircle - AppEmptyState::kIcon) / 2.0;
        AppIcons::paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_icon, ink);
    }

private:
    AppIcon m_icon;
};

} // namespace

AppEmptyState::AppEmptyState(AppIcon icon, const QString& message, QWidget* action, QWidget* parent)
    : QWidget(parent), m_badge(new EmptyStateBadge(icon, this)), m_message(new ElidedLabel(message, this)),
      m_action(action)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kMaxWidth);
    outer->addWidget(column, 0, Qt::AlignTop);
    // Centre the column when the space is wider than 720.
    outer->setAlignment(column, Qt::AlignHCenter | Qt::AlignTop);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal, kPaddingVertical);
    // No general spacing, so the gaps are just the explicit ones and no gap is left when there is
    // no action.
    layout->setSpacing(0);
    layout->addWidget(m_badge, 0, Qt::AlignHCenter);
    layout->addSpacing(kIconToMessage);
    m_message->setAlignment(Qt::AlignHCenter);
    setAccessibleRole(m_message, QAccessible::StaticText);
    layout->addWidget(m_message);
    if (m_action) {
        layout->addSpacing(kMessageToAction);
        // The action becomes a child of the column, which then owns and deletes it.
        m_action->setParent(column);
        layout->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    // Maximum makes the size hint the greatest height, so spare room below is not taken up.
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    onThemeChanged(this, [this] { restyle(); });
}

void AppEmptyState::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    const ColorScheme& s = theme.scheme;
    m_message->setTextStyle(
        theme.text.bodyLarge.withColor(s.onSurfaceVariant.isValid() ? s.onSurfaceVariant : s.onSurface));
    m_badge->update();
}

void AppEmptyState::setMessage(const QString& message)
{
    // Setting the same text again must not have it read out twice.
    if (message == m_message->text())
        return;
    m_message->setText(message);
    // While hidden nothing is announced; showEvent() reads the current text when the block
    // appears.
    if (isVisible())
        announce(m_message);
}

QString AppEmptyState::message() const
{
    return m_message->text();
}

void AppEmptyState::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    announce(m_message);
}

void AppEmptyState::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        restyle();
    QWidget::changeEvent(event);
}

} // namespace velk
