#pragma once

#include "core/time/clock.h"
#include "shell/home/home_screens.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

namespace velk {

class DashboardController;
class PersonalMenuEntry;

// The fourth destination's content: seven entries that open the user's settings and personal
// pages over the home page. The inactive-tools entry counts the tools waiting for review at the
// time of each refresh, which follows every change of the toolbox controller. An entry whose page
// is not available yet is shown disabled.
class PersonalMenu : public QWidget {
    Q_OBJECT
public:
    enum class Entry {
        userCenter,
        modelSettings,
        favorites,
        results,
        history,
        productDiscovery,
        inactiveTools
    };
    static constexpr int kEntryCount = int(Entry::inactiveTools) + 1;

    PersonalMenu(DashboardController* controller, HomeDiscoveryController* discoveryController,
                 ToolInputs::OpenTool onOpenTool, HomeScreens screens, std::shared_ptr<const Clock> clock,
                 QWidget* parent = nullptr);

    PersonalMenuEntry* entry(Entry which) const { return m_entries[int(which)]; }
    // Recounts the inactive tools and retitles the entries.
    void refresh();
    // Opens the personal library on one collection.
    void openCollection(PersonalCollection collection);

private:
    void activate(Entry which);
    void push(const QString& name, QWidget* page);
    bool available(Entry which) const;

    QPointer<DashboardController> m_controller;
    QPointer<HomeDiscoveryController> m_discovery;
    ToolInputs::OpenTool m_openTool;
    HomeScreens m_screens;
    std::shared_ptr<const Clock> m_clock;
    std::array<PersonalMenuEntry*, kEntryCount> m_entries{};
};

} // namespace velk
