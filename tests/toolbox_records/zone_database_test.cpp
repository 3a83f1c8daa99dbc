/*
 * Checks the shipped list of zone ids and the conversion of wall times to instants. Ids are looked
 * up, compared in both directions with the machine's zone table and matched against the zones Qt
 * can load. The wall-time test takes its zone from the same database and covers both clock changes
 * of one year.
 */
#include "features/toolbox/domain/clock/zone_database.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(ZoneDatabaseTest, KnowsCanonicalIdsOnly)
{
    for (const char* id : {"Asia/Shanghai", "Asia/Kolkata", "Europe/London", "America/Sao_Paulo",
                           "Europe/Dublin", "Asia/Hong_Kong", "Europe/Vienna"}) {
        EXPECT_TRUE(ZoneDatabase::knows(QString::fromLatin1(id))) << id;
        EXPECT_TRUE(ZoneDatabase::zone(QString::fromLatin1(id)).has_value()) << id;
    }
    // Aliases, UTC ids, another letter case and the empty id are refused, even where the platform
    // itself could load such a zone. Both lookups must agree on that.
    for (const char* id : {"Asia/Calcutta", "US/Eastern", "GB", "GB-Eire", "PRC", "UTC", "Etc/UTC", "Japan",
                           "Asia/Chongqing", "europe/london", ""}) {
        EXPECT_FALSE(ZoneDatabase::knows(QString::fromLatin1(id))) << id;
        EXPECT_FALSE(ZoneDatabase::zone(QString::fromLatin1(id)).has_value()) << id;
    }
    EXPECT_TRUE(ZoneDatabase::loaded());
}

TEST(ZoneDatabaseTest, ShippedIdsMatchTheMachinesZoneTable)
{
    QFile file(u"/usr/share/zoneinfo/zone.tab"_qs);
    // scripts/setup.sh installs tzdata: without it the comparison below would prove nothing.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no zone table on this machine (package tzdata)";
    QStringList ids;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // The columns of zone.tab are separated by tabs: country code, coordinates, zone id,
        // comments. Index 2 is the id, and value() gives an empty string where a line is too
        // short.
        const QString id = line.split(u'\t').value(2);
        if (!ids.contains(id))
            ids.append(id);
    }
    // Sorting only orders the ids in the failure message; the comparison goes by membership.
    ids.sort();
    // Every shipped id must still be a zone the platform can load.
    const QList<QByteArray> available = QTimeZone::availableTimeZoneIds();
    for (const QString& id : ZoneDatabase::ids())
        EXPECT_TRUE(available.contains(id.toLatin1())) << id.toStdString();
    // The shipped list is what users choose from: a zone table that moved on means regenerating it.
    QStringList missing, extra;
    for (const QString& id : ids)
        if (!ZoneDatabase::ids().contains(id))
            missing.append(id);
    for (const QString& id : ZoneDatabase::ids())
        if (!ids.contains(id))
            extra.append(id);
    EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
        << "this machine's zone table differs from the shipped list (run generate_zone_ids.cmake); not "
           "shipped: "
        << missing.join(u' ').toStdString() << "; shipped but gone: " << extra.join(u' ').toStdString();
}

// The text needs its closing Z: without an offset Qt reads it as local time, and the result would
// depend on the machine.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

TEST(ZoneDatabaseTest, WallTimesInGapsMoveForwardAndOverlapsTakeTheEarlierInstant)
{
    const QTimeZone berlin = *ZoneDatabase::zone(u"Europe/Berlin"_qs);
    struct Case {
        QDate date;
        QTime time;
        const char* instant;
    };
    // Berlin is at UTC+1 in winter and UTC+2 in summer. A time in the gap is read with the offset
    // before the jump, so 02:30 is 01:30Z, while 02:00 and 03:00 both give 01:00Z. In October the
    // first 02:30 is still at UTC+2, hence 00:30Z, but 03:00 is already at UTC+1, hence 02:00Z.
    const Case cases[] = {
        {QDate(2026, 3, 2), QTime(9, 0), "2026-03-02T08:00:00Z"},
        {QDate(2026, 7, 1), QTime(9, 0), "2026-07-01T07:00:00Z"},
        // Clocks jump from 02:00 to 03:00: 02:30 does not exist and becomes 03:30 summer time.
        {QDate(2026, 3, 29), QTime(2, 30), "2026-03-29T01:30:00Z"},
        {QDate(2026, 3, 29), QTime(2, 0), "2026-03-29T01:00:00Z"},
        {QDate(2026, 3, 29), QTime(3, 0), "2026-03-29T01:00:00Z"},
        // Clocks go back from 03:00 to 02:00: 02:30 happens twice, the summer-time one first.
        {QDate(2026, 10, 25), QTime(2, 30), "2026-10-25T00:30:00Z"},
        {QDate(2026, 10, 25), QTime(3, 0), "2026-10-25T02:00:00Z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(resolveWallTime(c.date, c.time, berlin), Qt::UTC),
                  utc(c.instant))
            << c.date.toString(Qt::ISODate).toStdString() << " " << c.time.toString().toStdString();
    }
}

} // namespace
} // namespace velk
