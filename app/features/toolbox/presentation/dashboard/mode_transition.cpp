#include "features/toolbox/presentation/dashboard/mode_transition.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"

#include <QChildEvent>
#include <QColor>
#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariant>
#include <QVariantAnimation>

#include <cmath>

namespace velk {

namespace mode_transition_style {
constexpr int durationMs = 200;
constexpr double startOpacity = 0.8;
constexpr int shift = 8;
} // namespace mode_transition_style

// The mode change's fade: the page's ground laid over the content column at 1 - opacity looks
// the same as the column drawn at that opacity over the ground, and costs only the part on
// screen. An opacity effect renders the whole column into a picture every frame, however long
// its cards are (a long checklist made every frame of a mode switch cost tens of milliseconds).
class TransitionVeil : public QWidget {
public:
    explicit TransitionVeil(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("toolbox.dashboard.veil"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void setCover(qreal cover)
    {
        if (cover <= 0) {
            hide();
            return;
        }
        m_cover = cover;
        if (isHidden()) {
            raise();
            show();
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QColor ground = ThemeContext::of(this).pageBackground;
        ground.setAlphaF(float(m_cover));
        QPainter painter(this);
        painter.fillRect(event->rect(), ground);
    }

private:
    qreal m_cover = 0;
};

DashboardContentColumn::DashboardContentColumn(QWidget* parent) : QWidget(parent)
{
    m_veil = new TransitionVeil(this);
}

void DashboardContentColumn::setVeil(qreal cover)
{
    m_veil->setGeometry(rect());
    if (cover > 0)
        m_veil->raise();
    m_veil->setCover(cover);
}

void DashboardContentColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_veil->setGeometry(rect());
}

void DashboardContentColumn::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // A block put in while the fade runs would stand over the veil.
    if (event->added() && event->child() != m_veil && m_veil && !m_veil->isHidden())
        m_veil->raise();
}

ModeTransition::Frame ModeTransition::frameAt(double progress)
{
    Frame frame;
    frame.opacity =
        mode_transition_style::startOpacity + (1 - mode_transition_style::startOpacity) * progress;
    frame.shift = int(std::lround(mode_transition_style::shift * (1 - progress)));
    return frame;
}

ModeTransition::ModeTransition(DashboardContentColumn* column, QVBoxLayout* columnLayout,
                               DashboardProfile shownMode, QObject* parent)
    : QObject(parent), m_column(column), m_columnLayout(columnLayout), m_shownMode(shownMode)
{
}

bool ModeTransition::changesTo(DashboardProfile mode)
{
    if (mode == m_shownMode)
        return false;
    m_shownMode = mode;
    return true;
}

void ModeTransition::apply(const Frame& frame)
{
    m_column->setVeil(1 - frame.opacity);
    m_columnLayout->setContentsMargins(0, frame.shift, 0, 0);
}

void ModeTransition::start()
{
    if (m_animation)
        m_animation->stop();
    apply(Frame{});
    if (PlatformAppearance::instance().reducedMotion())
        return;
    apply(frameAt(0));
    auto* animation = new QVariantAnimation(this);
    animation->setObjectName(QStringLiteral("toolbox.dashboard.transition"));
    animation->setDuration(mode_transition_style::durationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { apply(frameAt(value.toDouble())); });
    connect(animation, &QVariantAnimation::finished, this, [this] { apply(Frame{}); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ModeTransition::running() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

} // namespace velk
