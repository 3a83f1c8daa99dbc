#pragma once

#include "shell/brand_splash_timeline.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QVariantAnimation;

namespace velk {

class FirstFrameNotice;

// The brand animation the main window opens with: the logo's quarters fly together while it turns
// and grows, the name fades in, and then the child page takes over for the rest of the run.
class BrandSplash : public QWidget {
    Q_OBJECT
public:
    enum class Phase { Waiting, Running, Completed };

    struct Options {
        // Builds the page shown once the animation has completed; called once, at that moment.
        std::function<QWidget*()> child;
        FirstFrameNotice* firstFrame = nullptr;
        QString logoPath;
        // Whether the platform asks for reduced motion; read at start and at every settings change.
        std::function<bool()> reducedMotion;
        // The application's name in the UI language.
        std::function<QString()> title;
    };

    explicit BrandSplash(Options options, QWidget* parent = nullptr);
    ~BrandSplash() override;

    Phase phase() const { return m_phase; }
    bool logoLoaded() const { return m_logoLoaded; }
    bool hasLogo() const { return !m_logo.isNull(); }
    // The page given as child; none before completion.
    QWidget* child() const { return m_child; }
    // Progress 0..1 and the parts' positions at this moment.
    double progress() const { return m_progress; }
    BrandSplashFrame frame() const { return brandSplashFrameAt(m_progress); }
    // The running animation, for tests that step its clock by hand.
    QVariantAnimation* animation() const { return m_animation; }

    // Reads the inherited settings again (theme, language, reduced motion) and redraws; never
    // restarts a running animation.
    void refreshSettings();

protected:
    void changeEvent(QEvent* event) override;

private:
    class Page;
    void warmFontDatabase();
    void startLogoLoad();
    void maybeStart();
    void complete();

    Options m_options;
    Phase m_phase = Phase::Waiting;
    bool m_started = false;
    bool m_logoLoaded = false;
    double m_progress = 0;
    QPixmap m_logo;
    QStackedLayout* m_stack;
    Page* m_page;
    QVariantAnimation* m_animation = nullptr;
    QPointer<QWidget> m_child;
    // The child made ahead of completion, not yet shown.
    QPointer<QWidget> m_prebuilt;
    bool m_prebuildScheduled = false;
    static constexpr double kChildBuildProgress = 0.92;
};

// Paints the four quarters of the logo in a square of the given side, as the frame places them.
void paintBrandMark(QPainter& painter, const QRectF& square, const BrandSplashFrame& frame,
                    const QPixmap& logo);

} // namespace velk
