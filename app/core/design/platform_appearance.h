#pragma once

#include <QObject>

#include <optional>

namespace velk {

// What the platform says about how the user wants things shown: dark mode, high contrast, reduced
// motion, text scale and the 24-hour clock. Read from the system where it can tell (the desktop
// settings portal on Linux, the registry and system parameters on Windows), overridable by the
// VELK_APPEARANCE variable ("dark,reduced-motion,high-contrast,24h,text-scale=1.25"; the opposites
// are "light", "motion", "normal-contrast", "12h") and by tests. Every animation asks reducedMotion().
class PlatformAppearance : public QObject {
    Q_OBJECT
public:
    struct Values {
        bool darkMode = false;
        bool highContrast = false;
        bool reducedMotion = false;
        qreal textScale = 1.0;
        bool use24HourFormat = true;
        bool operator==(const Values&) const = default;
    };
    struct Overrides {
        std::optional<bool> darkMode;
        std::optional<bool> highContrast;
        std::optional<bool> reducedMotion;
        std::optional<qreal> textScale;
        std::optional<bool> use24HourFormat;
    };

    static PlatformAppearance& instance();

    bool darkMode() const { return values().darkMode; }
    bool highContrast() const { return values().highContrast; }
    bool reducedMotion() const { return values().reducedMotion; }
    qreal textScale() const { return values().textScale; }
    bool use24HourFormat() const { return values().use24HourFormat; }
    Values values() const;

    // Tests fix values here; they win over the environment and the system.
    void setOverrides(const Overrides& overrides);
    void clearOverrides() { setOverrides({}); }

    // Reads the overrides that VELK_APPEARANCE spells.
    static Overrides parseEnvironment(const QString& text);

signals:
    void changed();

private:
    PlatformAppearance();
    void setSystem(const Values& values);
    void readSystem();

    Values m_system;
    Overrides m_environment;
    Overrides m_tests;
    friend class PlatformAppearanceReader;
};

} // namespace velk
