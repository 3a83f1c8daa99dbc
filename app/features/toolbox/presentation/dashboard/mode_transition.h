#pragma once

#include "features/toolbox/domain/dashboard_profile.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QChildEvent;
class QResizeEvent;
class QVariantAnimation;
class QVBoxLayout;

namespace velk {

class TransitionVeil;

// The dashboard's content column: shifted down and veiled while the mode-change transition runs.
class DashboardContentColumn : public QWidget {
public:
    explicit DashboardContentColumn(QWidget* parent);

    // 0 for none; the veil stays above the blocks a rebuild puts in.
    void setVeil(qreal cover);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    TransitionVeil* m_veil = nullptr;
};

// The dashboard's work-mode transition: remembers the mode last shown and, when a new one comes,
// fades the content column in from 0.8 opacity while it slides up by 8 pixels (none with reduced
// motion).
class ModeTransition : public QObject {
public:
    // How the column looks at a point of the transition, progress 0 to 1.
    struct Frame {
        double opacity = 1;
        int shift = 0;
        bool operator==(const Frame&) const = default;
    };
    static Frame frameAt(double progress);

    // The column and the layout laid out in it, whose top margin is the shift.
    ModeTransition(DashboardContentColumn* column, QVBoxLayout* columnLayout, DashboardProfile shownMode,
                   QObject* parent);

    // Takes the mode to show; true when it differs from the one shown last.
    bool changesTo(DashboardProfile mode);
    // The stored record's mode is where the page starts, not a change to show.
    void setShownMode(DashboardProfile mode) { m_shownMode = mode; }
    // Starts a fresh transition, stopping one still running.
    void start();
    bool running() const;

private:
    void apply(const Frame& frame);

    DashboardContentColumn* m_column;
    QVBoxLayout* m_columnLayout;
    DashboardProfile m_shownMode;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace velk
