#pragma once

#include <QPointer>

#include <memory>
#include <optional>

class QWidget;

namespace velk {

class AppLifecycle;
class Clock;
class PreferencesStore;
class SecureRandom;

// What the wisdom pages need from the application: the preferences their store writes to, the
// lifecycle they save on, the clock that decides the day and the source of every draw. Pages ask
// for them in one place, so a test swaps all four at once instead of building an application.
struct WisdomPageServices {
    // None when the page sits outside an application that installed a store; the page then
    // works without keeping anything (its store calls fail and say so).
    std::shared_ptr<PreferencesStore> preferences;
    // None outside an application.
    QPointer<AppLifecycle> lifecycle;
    std::shared_ptr<const Clock> clock;
    std::shared_ptr<SecureRandom> random;

    // The services for a page sitting at `widget` (ask once the page is in the window's tree):
    // the ones a test installed, else the application's preferences and lifecycle found above
    // the widget, the system clock and the system's secure random source.
    static WisdomPageServices of(const QWidget* widget);
};

// Installs services every wisdom page gets from WisdomPageServices::of while it lives (tests);
// the previous ones come back when it goes. Fields left empty fall back to the application's.
class ScopedWisdomPageServices {
public:
    explicit ScopedWisdomPageServices(WisdomPageServices services);
    ~ScopedWisdomPageServices();
    ScopedWisdomPageServices(const ScopedWisdomPageServices&) = delete;
    ScopedWisdomPageServices& operator=(const ScopedWisdomPageServices&) = delete;

private:
    std::optional<WisdomPageServices> m_previous;
};

} // namespace velk
