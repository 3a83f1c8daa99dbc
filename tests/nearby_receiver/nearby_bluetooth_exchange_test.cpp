#include "features/product_discovery/domain/nearby/nearby_bluetooth_exchange.h"

#include <gtest/gtest.h>

#include <array>

using namespace velk;
using namespace std::chrono_literals;

namespace {

using Kind = NearbyBluetoothExchanges::WriteResult::Kind;

QByteArray exchangeHeader(int length)
{
    return QByteArray(1, '\0') + char(length >> 8) + char(length & 0xff);
}

QByteArray exchangeFragment(const QByteArray& bytes)
{
    return QByteArray(1, '\x01') + bytes;
}

// The table on a hand-moved clock.
struct ExchangeRig {
    std::chrono::milliseconds now{0};
    NearbyBluetoothExchanges exchanges{[this] { return now; }};

    Kind write(const QString& central, const QByteArray& value)
    {
        return exchanges.write(central, 0, value).kind;
    }
};

QString central(int number)
{
    return QStringLiteral("AA:BB:CC:DD:EE:%1").arg(number, 2, 10, QLatin1Char('0'));
}

} // namespace

// Four devices in range writing a header every 59 s held every place for good, and the paired phone
// was refused each time.
TEST(NearbyBluetoothExchanges, NeighboursRenewingHeadersNeverKeepThePhoneOut)
{
    ExchangeRig rig;
    const QString phone = QStringLiteral("phone");
    for (int round = 0; round < 5; ++round) {
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(rig.write(central(i), exchangeHeader(16384)), Kind::accepted);
            rig.now += 1s;
        }
        EXPECT_EQ(rig.write(phone, exchangeHeader(40)), Kind::accepted) << round;
        EXPECT_EQ(rig.exchanges.size(), NearbyBluetoothExchanges::maxExchanges);
        EXPECT_EQ(rig.write(phone, exchangeFragment(QByteArray(19, 'p'))), Kind::accepted);
        // A neighbour's renewal in the middle of the request takes another neighbour's place.
        rig.now += 1s;
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(rig.write(central(i), exchangeHeader(16384)), Kind::accepted);
        EXPECT_TRUE(rig.exchanges.contains(phone));
        EXPECT_EQ(rig.write(phone, exchangeFragment(QByteArray(19, 'p'))), Kind::accepted);
        const auto last = rig.exchanges.write(phone, 0, exchangeFragment(QByteArray(2, 'p')));
        ASSERT_EQ(last.kind, Kind::requestComplete) << round;
        EXPECT_EQ(last.request, QByteArray(40, 'p'));
        EXPECT_FALSE(rig.exchanges.storeReply(phone, last.exchange, QByteArray(3, 'r')));
        while (rig.exchanges.read(phone, 0)) {
        }
        EXPECT_LE(rig.exchanges.size(), NearbyBluetoothExchanges::maxExchanges);
        rig.now += 59s;
    }
}

TEST(NearbyBluetoothExchanges, ANewcomerTakesThePlaceOfTheLeastAdvanced)
{
    struct Case {
        const char* name;
        // Request bytes each of the four centrals has sent, in the order they wrote their header;
        // each then writes its last fragment in this order too, a second apart.
        std::array<int, 4> sent;
        int yielding; // the central that loses its place, or 0 when the newcomer is refused
    };
    const Case cases[] = {
        {"the oldest header without a byte", {0, 0, 0, 0}, 1},
        {"no byte goes before any byte", {5, 5, 0, 5}, 3},
        {"of those without a byte, the oldest", {5, 0, 5, 0}, 2},
        {"all under way: the one idle longest", {5, 6, 7, 8}, 1},
        {"complete requests are kept", {10, 10, 10, 10}, 0},
        {"a complete request is kept over an idle one", {10, 3, 10, 10}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig rig;
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(rig.write(central(i + 1), exchangeHeader(10)), Kind::accepted);
            rig.now += 1s;
        }
        for (int i = 0; i < 4; ++i) {
            if (c.sent[i] > 0) {
                ASSERT_NE(rig.write(central(i + 1), exchangeFragment(QByteArray(c.sent[i], 'x'))),
                          Kind::refused);
            }
            rig.now += 1s;
        }
        const auto newcomer = rig.exchanges.write(QStringLiteral("phone"), 0, exchangeHeader(10));
        EXPECT_EQ(rig.exchanges.size(), 4);
        if (c.yielding == 0) {
            EXPECT_EQ(newcomer.kind, Kind::refused);
            EXPECT_EQ(newcomer.failure, QStringLiteral("BLE request exceeds limits"));
            continue;
        }
        EXPECT_EQ(newcomer.kind, Kind::accepted);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(rig.exchanges.contains(central(i)), i != c.yielding) << i;
        // The one that lost its place learns it at its next fragment.
        EXPECT_EQ(rig.write(central(c.yielding), exchangeFragment("x")), Kind::refused);
    }
}

TEST(NearbyBluetoothExchanges, AReplyWaitingToBeReadKeepsItsPlace)
{
    ExchangeRig rig;
    for (int i = 1; i <= 4; ++i) {
        ASSERT_EQ(rig.write(central(i), exchangeHeader(1)), Kind::accepted);
        const auto complete = rig.exchanges.write(central(i), 0, exchangeFragment("x"));
        ASSERT_EQ(complete.kind, Kind::requestComplete);
        ASSERT_FALSE(rig.exchanges.storeReply(central(i), complete.exchange, "reply"));
    }
    EXPECT_EQ(rig.write(QStringLiteral("phone"), exchangeHeader(10)), Kind::refused);
    // Once one is read out, its place is free.
    while (rig.exchanges.read(central(2), 0)) {
    }
    EXPECT_EQ(rig.write(QStringLiteral("phone"), exchangeHeader(10)), Kind::accepted);
    // Past 60 s the waiting replies are pruned like any exchange.
    rig.now += 61s;
    EXPECT_EQ(rig.write(QStringLiteral("late"), exchangeHeader(10)), Kind::accepted);
    EXPECT_EQ(rig.exchanges.size(), 1);
}
