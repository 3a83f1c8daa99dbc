/*
 * Fixes the exact JSON of the dashboard settings and how tolerant the reader is. Settings are
 * written with toJson and compared as compact text, and texts are read through one helper and
 * compared as whole settings or single fields. Bad entries inside a list or map are skipped, some
 * fields of the wrong type fall back to their default, and a few wrong top-level types make the
 * whole record unreadable. An environment that cannot be read or written is given up alone, so the
 * rest of the record survives.
 */
#include "core/json/record_format_error.h"
#include "features/toolbox/domain/dashboard_settings.h"

#include "record_test_support.h"

#include <cmath>
#include <limits>

namespace velk {
namespace {

using test::compact;
using test::instant;
using test::json;
using T = DashboardTool;
using C = WorldClockCity;

// The mode tool orders and the network approval have no key here, although the other flags are
// written as false. Those two keys appear once they hold something, as the full record below
// shows.
constexpr const char* defaultRecord =
    R"({"profile":"general","order":null,"usage":{},"activity":{"startedAt":null,"lastUsed":{},"removed":[],"kept":[]},)"
    R"("note":"","library":{"favorites":[],"checklist":[],"history":[],"results":[]},"environment":null,)"
    R"("clockZones":["America/New_York","Europe/London","Asia/Tokyo","Asia/Shanghai"],"followDeviceLocation":false,)"
    R"("deviceLocationAllowed":false,"locationPermissionRequested":false})";

// Passes a RecordFormatError on to the caller, which the tests for unreadable records rely on.
DashboardSettings read(const char* text)
{
    return DashboardSettings::fromJson(json(text));
}

// An empty object must equal the default settings, so every key may be missing.
TEST(DashboardSettingsTest, DefaultRecordIsExact)
{
    EXPECT_EQ(compact(DashboardSettings{}.toJson()), defaultRecord);
    EXPECT_EQ(read(defaultRecord), DashboardSettings{});
    EXPECT_EQ(read("{}"), DashboardSettings{});
}

// Fills the optional parts too, to pin the place of each key and prove that nothing is lost on the
// way back.
TEST(DashboardSettingsTest, FullRecordKeepsKeyOrderAndRoundTrips)
{
    DashboardSettings settings;
    settings.profile = DashboardProfile::tripBudget;
    settings.order = QList<T>{T::fuel, T::dice};
    // Study is listed first here but written second: the output follows the map's key order, not
    // the order of insertion. The empty list is kept and written as such.
    settings.modeToolOrders = {{DashboardProfile::study, {T::notes}},
                               {DashboardProfile::officeAdministration, {}}};
    settings.usage = {{T::dice, 3}, {T::calculator, 1}};
    // Recording a use on an empty activity sets both its start and the tool's last use to that
    // instant.
    settings.activity = ToolActivity{}.record(T::dice, instant("2026-03-02T09:00:00Z"));
    settings.note = u"Buy \"milk\"\n☕"_qs;
    settings.library.favorites = {T::qr};
    DashboardLocation place;
    place.latitude = 52.52;
    place.longitude = 13.405;
    settings.environment = DashboardEnvironment(place);
    settings.environment->temperature = 4.5;
    // A city may fill several clocks, so the repeated one has to survive, unlike a repeated tool
    // in an order.
    settings.clockZones = {C::tokyo, C::tokyo, C::delhi, C::saoPaulo};
    settings.followDeviceLocation = true;
    settings.networkLocationApproved = true;
    settings.deviceLocationAllowed = true;
    settings.locationPermissionRequested = true;

    EXPECT_EQ(
        compact(settings.toJson()),
        R"({"profile":"trip-budget","order":["fuel","dice"],"modeToolOrders":{"office-administration":[],"study":["notes"]},)"
        R"("usage":{"calculator":1,"dice":3},"activity":{"startedAt":"2026-03-02T09:00:00.000Z",)"
        R"("lastUsed":{"dice":"2026-03-02T09:00:00.000Z"},"removed":[],"kept":[]},"note":"Buy \"milk\"\n☕",)"
        R"("library":{"favorites":["qr"],"checklist":[],"history":[],"results":[]},)"
        R"("environment":{"location":{"latitude":52.52,"longitude":13.405,"name":null,"country":null,)"
        R"("country_code":null,"timezone":null,"elevation":null,"source":"manual"},"temperature":4.5,)"
        R"("humidity":null,"aqi":null,"updatedAt":null},)"
        R"("clockZones":["Asia/Tokyo","Asia/Tokyo","Asia/Kolkata","America/Sao_Paulo"],"followDeviceLocation":true,)"
        R"("networkLocationApproved":true,"deviceLocationAllowed":true,"locationPermissionRequested":true})");
    EXPECT_EQ(DashboardSettings::fromJson(settings.toJson()), settings);
}

TEST(DashboardSettingsTest, ReadsEntriesLeniently)
{
    // A count has to be a positive whole number under a known tool name. Zero, -1, 2.5, the
    // unknown name and the quoted 5 are each skipped, leaving one entry.
    EXPECT_EQ(read(R"({"usage":{"dice":0,"qr":-1,"notes":2.5,"json":3,"nope":4,"fuel":"5"}})").usage,
              (ToolUsage{{T::json, 3}}));
    // The largest signed 64-bit value is kept; one more does not fit and is dropped, neither
    // clamped nor wrapped.
    EXPECT_EQ(read(R"({"usage":{"dice":9223372036854775807,"qr":9223372036854775808}})").usage,
              (ToolUsage{{T::dice, std::numeric_limits<qint64>::max()}}));
    // Unknown names and non-texts are skipped, and of a repeated tool the first place counts.
    EXPECT_EQ(read(R"({"order":["dice","nope",7,"dice","qr"]})").order, (QList<T>{T::dice, T::qr}));
    // An empty order is a value of its own and must stay distinct from null, which means no order
    // is set.
    ASSERT_TRUE(read(R"({"order":[]})").order.has_value());
    EXPECT_TRUE(read(R"({"order":[]})").order->isEmpty());
    EXPECT_EQ(read(R"({"order":null})").order, std::nullopt);
    // The general profile gets no order of its own here, so its entry is dropped along with the
    // non-list and the unknown profile.
    EXPECT_EQ(read(R"({"modeToolOrders":{"general":["dice"],"study":["qr","qr"],"travel":"x","nope":[]}})")
                  .modeToolOrders,
              (QMap<DashboardProfile, QList<T>>{{DashboardProfile::study, {T::qr}}}));
    EXPECT_TRUE(read(R"({"modeToolOrders":[]})").modeToolOrders.isEmpty());
    // Clocks are filled by position: the one given city replaces New York, and the other three
    // places keep their defaults.
    EXPECT_EQ(read(R"({"clockZones":["Asia/Tokyo"]})").clockZones,
              (QList<C>{C::tokyo, C::london, C::tokyo, C::beijing}));
    EXPECT_EQ(read(R"({"clockZones":"Asia/Tokyo"})").clockZones, defaultClockCities());
    // This other spelling is accepted for the event check-in profile. Names must match exactly, so
    // a capital letter leads to the general profile.
    EXPECT_EQ(read(R"({"profile":"event-groups"})").profile, DashboardProfile::eventCheckIn);
    EXPECT_EQ(read(R"({"profile":"Outdoor"})").profile, DashboardProfile::general);
    EXPECT_EQ(read(R"({"profile":7})").profile, DashboardProfile::general);
    // Null reads as an empty note, whereas a number in its place makes the record unreadable.
    EXPECT_EQ(read(R"({"note":null})").note, QString());
    EXPECT_EQ(read(R"({"library":[1],"activity":"x"})"), DashboardSettings{});
}

TEST(DashboardSettingsTest, LocationFlagsAreOnOnlyWhenPlainlyTrue)
{
    struct Case {
        const char* value;
        bool on;
    };
    // The values are JSON source, pasted in unquoted, so the fourth is the text true and not the
    // boolean.
    const Case cases[] = {
        {"true", true}, {"false", false}, {"null", false}, {"\"true\"", false}, {"1", false}};
    for (const Case& c : cases) {
        // Each round sets a single key and leaves the other three out.
        for (const char* key : {"followDeviceLocation", "networkLocationApproved", "deviceLocationAllowed",
                                "locationPermissionRequested"}) {
            const std::string text = std::string("{\"") + key + "\":" + c.value + "}";
            const DashboardSettings settings = read(text.c_str());
            const bool flags[] = {settings.followDeviceLocation, settings.networkLocationApproved,
                                  settings.deviceLocationAllowed, settings.locationPermissionRequested};
            // Counting the flags also catches a key that switches on more than one: a true value
            // must give exactly 1, anything else 0.
            EXPECT_EQ(std::count(std::begin(flags), std::end(flags), true), c.on ? 1 : 0) << text;
        }
    }
}

TEST(DashboardSettingsTest, WrongTopLevelTypesMakeTheRecordUnreadable)
{
    // These fields do not fall back to a default; a wrong type here throws, as does a record that
    // is not an object. The store uses that failure to turn to its backup.
    for (const char* text : {R"({"note":5})", R"({"order":{}})", R"({"order":"dice"})", R"({"usage":[]})",
                             R"({"usage":"dice"})", "[]", "\"record\""}) {
        EXPECT_THROW(read(text), RecordFormatError) << text;
    }
}

TEST(DashboardSettingsTest, AnUnreadableEnvironmentIsDroppedAndTheRestLoads)
{
    // The damage ranges from a value that is no object to one wrong field deep inside; in each
    // case the environment goes as a whole.
    for (const char* environment : {R"("somewhere")", R"(7)", R"({"location":"here"})",
                                    R"({"location":{"latitude":1,"longitude":2},"temperature":"warm"})"}) {
        const std::string text =
            std::string(R"({"note":"keep me","usage":{"dice":2},"environment":)") + environment + "}";
        const DashboardSettings settings = read(text.c_str());
        EXPECT_EQ(settings.environment, std::nullopt) << text;
        EXPECT_EQ(settings.note, u"keep me"_qs) << text;
        EXPECT_EQ(settings.usage.value(T::dice), 2) << text;
    }
    // The counterpart: a sparse but well-formed environment is kept, with the air quality 41.5
    // rounded to 42.
    const DashboardSettings kept =
        read(R"({"environment":{"location":{"latitude":1,"longitude":2,"name":"Here"},"aqi":41.5}})");
    ASSERT_TRUE(kept.environment.has_value());
    EXPECT_EQ(kept.environment->aqi, 42);
    EXPECT_EQ(kept.environment->location.name, u"Here"_qs);
}

TEST(DashboardSettingsTest, AnEnvironmentJsonCannotHoldIsWrittenAsNull)
{
    DashboardSettings settings;
    DashboardLocation place;
    // JSON has no infinity. Writing must neither fail nor emit a broken number, so the whole
    // environment becomes null and the text equals the default record.
    place.latitude = std::numeric_limits<double>::infinity();
    settings.environment = DashboardEnvironment(place);
    EXPECT_EQ(compact(settings.toJson()), defaultRecord);

    DashboardLocation here;
    settings.environment = DashboardEnvironment(here);
    // The location is writable this time, and the not-a-number is the low of a single forecast
    // day. It still costs the whole environment, not just that day.
    settings.environment->forecast = DashboardWeatherForecast{
        {{QDate(2026, 3, 2), std::nan(""), 2, std::nullopt}}, test::instant("2026-03-02T09:00:00")};
    EXPECT_EQ(compact(settings.toJson()), defaultRecord);
}

} // namespace
} // namespace velk
