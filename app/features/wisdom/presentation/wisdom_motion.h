#pragma once

#include "core/design/app_icons.h"
#include "features/wisdom/presentation/wisdom_card.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVariantAnimation;

namespace velk {

// A card shown while a result is prepared: the icon grows and turns into place once, the message
// is read out, a bar follows the animation, and Cancel stops the wait. With reduced motion the icon
// stands still at its final pose and there is no bar.
class WisdomActivity : public WisdomCard {
    Q_OBJECT
public:
    static constexpr int durationMs = 660;
    static constexpr int iconSize = 48;

    WisdomActivity(AppIcon icon, const QString& message, std::function<void()> onCancel,
                   QWidget* parent = nullptr);

    // Progress of the icon's animation, 0 to 1.
    qreal progress() const { return m_progress; }
    bool isAnimating() const;
    QLabel* messageLabel() const { return m_message; }
    // Null under reduced motion.
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The icon's pose at a progress: scale and rotation in radians.
    static qreal iconScale(qreal t) { return 0.8 + 0.2 * t; }
    static qreal iconRotation(qreal t) { return (t - 1) * 0.35; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setProgress(qreal t);

    QWidget* m_icon;
    QLabel* m_message;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel;
    QVariantAnimation* m_animation = nullptr;
    qreal m_progress = 0;
    bool m_started = false;
    std::function<void()> m_onCancel;
};

// Shows its child fading in while it rises 8 px into place, once, when first shown. A caller that
// wants the reveal again for a new result makes a new one. With reduced motion the child is simply
// there.
class WisdomResultReveal : public QWidget {
    Q_OBJECT
public:
    static constexpr int durationMs = 220;
    static constexpr qreal rise = 8;

    explicit WisdomResultReveal(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    qreal progress() const { return m_progress; }
    bool isAnimating() const;
    // The child's downward offset at a progress.
    static qreal offsetAt(qreal t) { return (1 - t) * rise; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setProgress(qreal t);

    QPointer<QWidget> m_child;
    QVariantAnimation* m_animation = nullptr;
    qreal m_progress = 0;
    bool m_started = false;
};

} // namespace velk
