#pragma once

#include "features/toolbox/domain/bluetooth/bluetooth_finder_reading.h"

#include <QList>
#include <QString>

#include <optional>

namespace velk {

class AppLocalizations;

enum class BluetoothFinderSignalTrend { stronger, steady, weaker };

// One device's smoothed strength. Raw advertisement strengths jump by several dBm from packet to
// packet, so the finder shows the median of a short window, keeps a starting value (the baseline)
// and compares the two. Time is the scan's elapsed whole seconds, not clock time.
class BluetoothFinderSignal {
public:
    static constexpr int windowSize = 5;
    // Silence this long (in seconds) starts the measurement afresh.
    static constexpr int resetGap = 5;
    // A change of this many dBm from the baseline counts as stronger or weaker.
    static constexpr int trendStep = 6;

    void add(int rssi, int second);

    // None until the window is full and a baseline exists.
    std::optional<BluetoothFinderSignalTrend> trend() const;

    // The last readings, oldest first.
    const QList<int>& samples() const { return m_samples; }
    std::optional<int> baseline() const { return m_baseline; }
    // The median of the samples (the upper middle for an even count).
    std::optional<int> current() const { return m_current; }
    std::optional<int> lastSecond() const { return m_lastSecond; }

private:
    QList<int> m_samples;
    std::optional<int> m_baseline;
    std::optional<int> m_current;
    std::optional<int> m_lastSecond;
};

// One advertising device heard during a scan.
class Device {
public:
    static constexpr int weakestRssi = -127;

    Device(QString id, int number);

    // Merges one reading of this device, heard at the scan's elapsed second.
    void update(const BluetoothFinderReading& reading, int second);
    // The name to show: the advertised one, else "Unnamed device <number>".
    QString label(const AppLocalizations& l10n) const;

    const QString& id() const { return m_id; }
    // 1 for the first device heard in the scan, 2 for the next, and so on.
    int number() const { return m_number; }
    const BluetoothFinderSignal& signal() const { return m_signal; }
    // The last non-empty advertised name.
    const std::optional<QString>& name() const { return m_name; }
    // Stays at the last specific kind heard: later advertisements often leave the services out.
    BluetoothFinderDeviceKind kind() const { return m_kind; }
    // The strongest reading so far, in dBm.
    int strongest() const { return m_strongest; }

private:
    QString m_id;
    int m_number;
    BluetoothFinderSignal m_signal;
    std::optional<QString> m_name;
    BluetoothFinderDeviceKind m_kind = BluetoothFinderDeviceKind::generic;
    int m_strongest = weakestRssi;
};

} // namespace velk
