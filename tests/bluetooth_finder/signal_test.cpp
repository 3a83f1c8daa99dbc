/*
 * Checks how raw strengths become a smoothed signal with a trend, and how a device gathers its
 * name, kind and strength from successive readings. A signal keeps up to five samples, takes their
 * median as the current value and the median of the first three as the baseline, and compares the
 * two once the window is full. Times are plain seconds passed in by the caller, so no clock is
 * involved.
 */
#include "features/toolbox/domain/bluetooth/bluetooth_finder_signal.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

using Trend = BluetoothFinderSignalTrend;

struct Heard {
    int rssi;
    int second;
};

// Feeds the readings in list order; the order matters, because the baseline comes from the first
// three and the gap is measured from the latest.
BluetoothFinderSignal signalOf(std::initializer_list<Heard> readings)
{
    BluetoothFinderSignal signal;
    for (const Heard& r : readings)
        signal.add(r.rssi, r.second);
    return signal;
}

TEST(BluetoothFinderSignal, TheMedianTakesTheUpperMiddleAndTheThirdReadingSetsTheBaseline)
{
    // With two samples, -70 and -60, the upper middle is -60. The third makes the sorted list -80,
    // -70, -60, whose middle is -70, and that value is stored as the baseline. The trend is still
    // absent because the window is not full.
    BluetoothFinderSignal signal;
    EXPECT_FALSE(signal.current());
    signal.add(-70, 0);
    EXPECT_EQ(signal.current(), -70);
    EXPECT_FALSE(signal.baseline());
    signal.add(-60, 0);
    EXPECT_EQ(signal.current(), -60);
    EXPECT_FALSE(signal.baseline());
    signal.add(-80, 1);
    EXPECT_EQ(signal.current(), -70);
    EXPECT_EQ(signal.baseline(), -70);
    EXPECT_EQ(signal.lastSecond(), 1);
    EXPECT_FALSE(signal.trend());
}

TEST(BluetoothFinderSignal, TheTrendComparesTheMedianOfAFullWindowWithTheBaseline)
{
    // After six readings the window is -70, -70 and three times `later`, so the median equals
    // `later` and its distance from -70 decides the trend. A change of 5 is still steady; 6 in
    // either direction is not.
    struct Case {
        int later;
        std::optional<Trend> trend;
        int current;
    };
    // Three readings at -70 set the baseline; three more fill the window, the sixth dropping the oldest.
    const Case cases[] = {
        {-65, Trend::steady, -65},   // up by 5
        {-64, Trend::stronger, -64}, // up by 6
        {-75, Trend::steady, -75},   // down by 5
        {-76, Trend::weaker, -76},   // down by 6
        {-70, Trend::steady, -70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.later);
        const auto signal =
            signalOf({{-70, 0}, {-70, 1}, {-70, 2}, {c.later, 3}, {c.later, 3}, {c.later, 4}});
        EXPECT_EQ(signal.samples(), (QList<int>{-70, -70, c.later, c.later, c.later}));
        EXPECT_EQ(signal.baseline(), -70);
        EXPECT_EQ(signal.current(), c.current);
        EXPECT_EQ(signal.trend(), c.trend);
    }
}

TEST(BluetoothFinderSignal, FourReadingsGiveNoTrendYet)
{
    // A baseline alone is not enough: the trend needs five samples in the window.
    const auto signal = signalOf({{-70, 0}, {-70, 1}, {-70, 2}, {-50, 3}});
    EXPECT_EQ(signal.baseline(), -70);
    EXPECT_FALSE(signal.trend());
}

TEST(BluetoothFinderSignal, FiveSilentSecondsStartAfreshFourDoNot)
{
    auto fresh = signalOf({{-70, 0}, {-70, 1}, {-70, 2}, {-70, 3}, {-70, 4}});
    ASSERT_TRUE(fresh.trend());
    // The last reading came at second 4, so this gap is 9 - 4 = 5. Samples, baseline and trend are
    // all discarded, and the new reading is the first of a fresh window.
    fresh.add(-90, 9);
    EXPECT_EQ(fresh.samples(), QList<int>{-90});
    EXPECT_FALSE(fresh.baseline());
    EXPECT_EQ(fresh.current(), -90);
    EXPECT_FALSE(fresh.trend());

    auto kept = signalOf({{-70, 0}, {-70, 1}, {-70, 2}});
    // Here the gap is 6 - 2 = 4, one second short of a restart, so the sample joins the others and
    // the baseline stays.
    kept.add(-90, 6);
    EXPECT_EQ(kept.samples().size(), 4);
    EXPECT_EQ(kept.baseline(), -70);
}

BluetoothFinderReading readingOf(std::optional<QString> name, BluetoothFinderDeviceKind kind, int rssi)
{
    return BluetoothFinderReading{QStringLiteral("AA:BB"), kind, std::move(name), rssi};
}

TEST(BluetoothFinderDevice, KeepsTheLastNonEmptyNameTheSpecificKindAndTheStrongestReading)
{
    using Kind = BluetoothFinderDeviceKind;
    const AppLocalizations english = englishLocalizations();
    // The number 2 is used only for the label of a device without a name. The strongest value
    // begins at -127, the lowest strength the scanner lets through, so a first reading can only
    // equal or raise it.
    Device device(QStringLiteral("AA:BB"), 2);
    EXPECT_EQ(device.strongest(), -127);
    EXPECT_EQ(device.label(english), QStringLiteral("Unnamed device 2"));

    device.update(readingOf(std::nullopt, Kind::heartRate, -80), 0);
    EXPECT_EQ(device.label(english), QStringLiteral("Unnamed device 2"));
    device.update(readingOf(QStringLiteral("Pulse"), Kind::generic, -60), 1);
    EXPECT_EQ(device.name(), QStringLiteral("Pulse"));
    // Neither an empty nor an absent name may erase "Pulse", and a generic kind does not replace
    // heartRate. With these two the samples sort to -90, -85, -80, -60, whose upper middle is -80.
    device.update(readingOf(QString(), Kind::generic, -90), 2);
    device.update(readingOf(std::nullopt, Kind::generic, -85), 3);
    EXPECT_EQ(device.label(english), QStringLiteral("Pulse"));
    EXPECT_EQ(device.kind(), Kind::heartRate);
    EXPECT_EQ(device.strongest(), -60);
    // The card shows the median, not the strongest.
    EXPECT_EQ(device.signal().current(), -80);
    // A newer non-empty name replaces the old one, and a specific kind gives way to another
    // specific kind.
    device.update(readingOf(QStringLiteral("Pulse 2"), Kind::audio, -70), 4);
    EXPECT_EQ(device.label(english), QStringLiteral("Pulse 2"));
    EXPECT_EQ(device.kind(), Kind::audio);
}

} // namespace
} // namespace velk::test
