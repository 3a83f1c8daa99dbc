/*
 * Smooths the signal strength of advertising devices and judges whether it rises or falls. Each
 * reading passes through Device::update into the device's BluetoothFinderSignal, whose trend
 * compares the present median with the baseline.
 */
#include "features/toolbox/domain/bluetooth/bluetooth_finder_signal.h"

#include "l10n/app_localizations.h"

#include <algorithm>

namespace velk {

void BluetoothFinderSignal::add(int rssi, int second)
{
    // Checked before m_lastSecond is overwritten. With a last reading at second 10, one at 15
    // clears the window and one at 14 does not.
    if (m_lastSecond && second - *m_lastSecond >= resetGap) {
        m_samples.clear();
        m_baseline.reset();
    }
    m_lastSecond = second;
    if (m_samples.size() >= windowSize)
        m_samples.removeFirst();
    m_samples.append(rssi);

    // Sorting a copy keeps m_samples in arrival order, which removeFirst() needs to drop the
    // oldest. Readings -70, -64 and -66 give -66, which then stays the baseline until a reset.
    QList<int> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    m_current = sorted.at(sorted.size() / 2);
    if (m_samples.size() >= 3 && !m_baseline)
        m_baseline = m_current;
}

std::optional<BluetoothFinderSignalTrend> BluetoothFinderSignal::trend() const
{
    if (!m_baseline || !m_current || m_samples.size() < windowSize)
        return std::nullopt;
    const int change = *m_current - *m_baseline;
    if (change >= trendStep)
        return BluetoothFinderSignalTrend::stronger;
    if (change <= -trendStep)
        return BluetoothFinderSignalTrend::weaker;
    return BluetoothFinderSignalTrend::steady;
}

Device::Device(QString id, int number) : m_id(std::move(id)), m_number(number) {}

void Device::update(const BluetoothFinderReading& reading, int second)
{
    if (reading.name && !reading.name->isEmpty())
        m_name = reading.name;
    if (reading.kind != BluetoothFinderDeviceKind::generic)
        m_kind = reading.kind;
    m_strongest = std::max(m_strongest, reading.rssi);
    m_signal.add(reading.rssi, second);
}

QString Device::label(const AppLocalizations& l10n) const
{
    return m_name ? *m_name : l10n.bluetoothFinderUnnamed(m_number);
}

} // namespace velk
