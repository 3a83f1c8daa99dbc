/*
 * Plays two one-shot entrance effects: an icon that grows and turns while a bar fills, and a
 * wrapped child that fades in while rising. Both classes create a QVariantAnimation in their
 * constructor, start it at the first show event and route its values through setProgress, which
 * stores the progress and updates what is on screen. Under reduced motion no animation is created
 * and progress is 1 from the start, so code that touches the animation or the bar checks for null
 * first.
 */
#include "features/wisdom/presentation/wisdom_motion.h"

#include "core/design/app_button_styles.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/accessibility_roles.h"
#include "core/widgets/safe_text.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVariantAnimation>

namespace velk {

namespace wisdom_motion_style {
constexpr int progressSteps = 1000;
constexpr int progressHeight = 4;
} // namespace wisdom_motion_style

namespace {

// The activity's icon, drawn at the pose its owner's progress gives.
class WisdomActivityIcon : public QWidget {
public:
    WisdomActivityIcon(AppIcon icon, const WisdomActivity* owner, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_owner(owner)
    {
        setObjectName(QString::fromLatin1(wisdomKitNames::activityIcon));
        setFixedSize(WisdomActivity::iconSize, WisdomActivity::iconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const qreal t = m_owner->progress();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        // Rotation and scaling act about the painter's origin, so the origin moves to the icon's
        // centre first and back afterwards; otherwise the icon would swing around its top left
        // corner. At progress 0 the icon is drawn at 0.8 of its size, turned 0.35 radians (about
        // 20 degrees) counter-clockwise; at 1 it is upright and full size.
        painter.translate(centre);
        painter.rotate(qRadiansToDegrees(WisdomActivity::iconRotation(t)));
        painter.scale(WisdomActivity::iconScale(t), WisdomActivity::iconScale(t));
        painter.translate(-centre);
        AppIcons::paint(painter, QRectF(rect()), m_icon, ThemeContext::of(this).scheme.primary);
    }

private:
    AppIcon m_icon;
    // Borrowed: the owner is also the parent widget, which deletes this icon.
    const WisdomActivity* m_owner;
};

} // namespace

WisdomActivity::WisdomActivity(AppIcon icon, const QString& message, std::function<void()> onCancel,
                               QWidget* parent)
    : WisdomCard(parent), m_onCancel(std::move(onCancel))
{
    setObjectName(QString::fromLatin1(wisdomKitNames::activity));
    m_icon = new WisdomActivityIcon(icon, this, this);
    column()->addWidget(m_icon, 0, Qt::AlignHCenter);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QString::fromLatin1(wisdomKitNames::activityMessage));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    setAccessibleRole(m_message, QAccessible::StaticText);
    column()->addWidget(m_message);

    // Read once, so a later change of the setting does not affect a card that already exists.
    const bool reduced = PlatformAppearance::instance().reducedMotion();
    if (!reduced) {
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QString::fromLatin1(wisdomKitNames::activityProgress));
        m_bar->setRange(0, wisdom_motion_style::progressSteps);
        m_bar->setValue(0);
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(wisdom_motion_style::progressHeight);
        column()->addWidget(m_bar);
    }

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    m_cancel = new QPushButton(escapeMnemonic(toolkitTexts::cancel()), this);
    m_cancel->setObjectName(QString::fromLatin1(wisdomKitNames::activityCancel));
    AppButtonStyles::setKind(m_cancel, ButtonKind::text);
    m_cancel->setAutoDefault(false);
    actions->addWidget(m_cancel);
    column()->addLayout(actions);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a card made without a handler ignores the
        // click.
        if (m_onCancel)
            m_onCancel();
    });

    if (reduced) {
        // Must come after the icon is created, because setProgress repaints it.
        setProgress(1);
    } else {
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setDuration(durationMs);
        m_animation->setEasingCurve(QEasingCurve::InOutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setProgress(v.toReal()); });
    }
}

bool WisdomActivity::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void WisdomActivity::showEvent(QShowEvent* event)
{
    WisdomCard::showEvent(event);
    // Show events come again after hiding or minimising; the flag keeps the message from being
    // read out twice and the animation from restarting.
    if (m_started)
        return;
    m_started = true;
    announce(m_message);
    if (m_animation)
        m_animation->start();
}

void WisdomActivity::setProgress(qreal t)
{
    m_progress = t;
    if (m_bar)
        m_bar->setValue(qRound(t * wisdom_motion_style::progressSteps));
    m_icon->update();
}

WisdomResultReveal::WisdomResultReveal(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the child to the layout also reparents it, so this widget then owns it.
    if (child)
        layout->addWidget(child);
    // m_started is set too, so the first show event has nothing left to do.
    if (PlatformAppearance::instance().reducedMotion() || !child) {
        m_progress = 1;
        m_started = true;
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(child);
    // Fully transparent from the start, so the child does not flash at full strength before the
    // first animation value.
    effect->setOpacity(0);
    child->setGraphicsEffect(effect);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toReal()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        setProgress(1);
        // A finished reveal leaves nothing behind: an opacity effect would render the child
        // off-screen on every later repaint.
        if (m_child)
            m_child->setGraphicsEffect(nullptr);
    });
}

bool WisdomResultReveal::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void WisdomResultReveal::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (m_animation)
        m_animation->start();
}

// A resize makes the layout put the child back at its resting place, which would drop the offset
// in mid-rise, so the current progress is applied again. At 0.5 the child sits 4 px down, at 1
// exactly in place.
void WisdomResultReveal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    setProgress(m_progress);
}

void WisdomResultReveal::setProgress(qreal t)
{
    m_progress = t;
    // The QPointer turns null if the child is deleted while the animation still runs.
    if (!m_child)
        return;
    // Once the finished handler has removed the effect, the cast gives null and just the position
    // is set.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_child->graphicsEffect()))
        effect->setOpacity(t);
    // The layout keeps the child's place; the rise only moves it down from there.
    m_child->move(0, qRound(offsetAt(t)));
}

} // namespace velk
