/*
 * Writes the toolbox settings to a JSON record, reads them back and compares two sets of them.
 * Reading is strict for the tool order, usage and note, where a wrong type throws
 * RecordFormatError, and lenient for the profile, mode orders, environment, clock zones and flags,
 * which fall back to a default. Activity and library are left to their own classes in both
 * directions. A new field needs its place in toJson, fromJson and the comparison, or it is lost on
 * saving or its changes go unnoticed.
 */
#include "features/toolbox/domain/dashboard_settings.h"

#include "core/json/json_value.h"
#include "core/json/record_format_error.h"
#include "features/toolbox/domain/same_elements.h"

#include <cmath>

namespace velk {

namespace {

// Elements that name no tool are skipped rather than failing the record, and a repeated tool keeps
// its first place: A, B, A reads as A, B.
QList<DashboardTool> readToolOrder(const JsonValue& array)
{
    QList<DashboardTool> tools;
    for (const JsonValue& element : array.values()) {
        const auto tool = toolFromJson(element);
        if (tool && !tools.contains(*tool))
            tools.append(*tool);
    }
    return tools;
}

// JSON has no form for a number that is not finite. A weather snapshot holding one is written as
// none rather than failing every save of the note, checklist and library with it.
JsonValue writableEnvironment(const std::optional<DashboardEnvironment>& environment)
{
    if (!environment)
        return {};
    JsonValue json = environment->toJson();
    try {
        // The text is thrown away; the call is a trial run, made only to see whether writing
        // raises JsonWriteError.
        json.toCompactString();
    } catch (const JsonWriteError&) {
        return {};
    }
    return json;
}

} // namespace

JsonValue DashboardSettings::toJson() const
{
    JsonValue json = JsonValue::object();
    json.insert(u"profile"_qs, profileId(profile));
    // Null and an empty list differ: null reads back as no order set, an empty list as an order
    // that holds no tools.
    json.insert(u"order"_qs, order ? toolNamesJson(*order) : JsonValue());
    if (!modeToolOrders.isEmpty()) {
        JsonValue orders = JsonValue::object();
        for (auto it = modeToolOrders.cbegin(); it != modeToolOrders.cend(); ++it)
            orders.insert(profileId(it.key()), toolNamesJson(it.value()));
        json.insert(u"modeToolOrders"_qs, orders);
    }
    JsonValue counts = JsonValue::object();
    for (auto it = usage.cbegin(); it != usage.cend(); ++it)
        counts.insert(toolName(it.key()), it.value());
    json.insert(u"usage"_qs, counts);
    json.insert(u"activity"_qs, activity.toJson());
    json.insert(u"note"_qs, note);
    json.insert(u"library"_qs, library.toJson());
    json.insert(u"environment"_qs, writableEnvironment(environment));
    JsonValue zones = JsonValue::array();
    for (WorldClockCity city : clockZones)
        zones.append(cityZoneId(city));
    json.insert(u"clockZones"_qs, zones);
    json.insert(u"followDeviceLocation"_qs, followDeviceLocation);
    // Written only when true; a record without the member reads back as false.
    if (networkLocationApproved)
        json.insert(u"networkLocationApproved"_qs, true);
    json.insert(u"deviceLocationAllowed"_qs, deviceLocationAllowed);
    json.insert(u"locationPermissionRequested"_qs, locationPermissionRequested);
    return json;
}

DashboardSettings DashboardSettings::fromJson(const JsonValue& json)
{
    if (!json.isObject())
        throw RecordFormatError("the toolbox record is not an object");
    DashboardSettings settings;

    const JsonValue& order = json[u"order"];
    if (order.isArray())
        settings.order = readToolOrder(order);
    else if (!order.isNull())
        throw RecordFormatError("\"order\" is not a list");

    const JsonValue& orders = json[u"modeToolOrders"];
    if (orders.isObject()) {
        for (DashboardProfile profile : allDashboardProfiles()) {
            // An order stored under general is passed over.
            if (profile == DashboardProfile::general)
                continue;
            // Looking up the known modes, instead of walking the stored keys, means that a key
            // which is no current id is ignored. A value that is not a list leaves the mode
            // without an order of its own.
            const JsonValue& list = orders[profileId(profile)];
            if (list.isArray())
                settings.modeToolOrders.insert(profile, readToolOrder(list));
        }
    }

    const JsonValue& usage = json[u"usage"];
    if (usage.isObject()) {
        for (DashboardTool tool : allDashboardTools()) {
            const auto count = usage[toolName(tool)].asInteger();
            // A count that is zero, negative or not an integer leaves the tool without an entry;
            // only a "usage" of the wrong type fails the record.
            if (count && *count > 0)
                settings.usage.insert(tool, *count);
        }
    } else if (!usage.isNull()) {
        throw RecordFormatError("\"usage\" is not an object");
    }

    settings.activity = ToolActivity::fromJson(json[u"activity"]);

    const JsonValue& note = json[u"note"];
    if (note.isString())
        settings.note = *note.asString();
    else if (!note.isNull())
        throw RecordFormatError("\"note\" is not text");

    settings.library = ToolLibrary::fromJson(json[u"library"]);

    const JsonValue& environment = json[u"environment"];
    if (environment.isObject()) {
        // A malformed snapshot costs only the snapshot: the error stops here, so the note, library
        // and other fields still load.
        try {
            settings.environment = DashboardEnvironment::fromJson(environment);
        } catch (const RecordFormatError&) {
            settings.environment.reset();
        }
    }

    const JsonValue* zones = json.find(u"clockZones");
    // Anything but a list is passed as null, the same as an absent member, and the slots then get
    // their default cities.
    settings.clockZones = restoreClockCities(zones && zones->isArray() ? zones : nullptr);

    // Following stays off unless the record says plainly that the user turned it on.
    settings.followDeviceLocation = json[u"followDeviceLocation"].asBool() == true;
    // asBool gives an optional, and an empty one is not equal to true, so a flag without a usable
    // value reads as false.
    settings.networkLocationApproved = json[u"networkLocationApproved"].asBool() == true;
    settings.deviceLocationAllowed = json[u"deviceLocationAllowed"].asBool() == true;
    settings.locationPermissionRequested = json[u"locationPermissionRequested"].asBool() == true;

    settings.profile = profileFromJson(json[u"profile"]);
    return settings;
}

bool operator==(const DashboardSettings& a, const DashboardSettings& b)
{
    // The has_value comparison comes first, so both orders are dereferenced only when both are
    // set.
    const bool sameOrder =
        a.order.has_value() == b.order.has_value() && (!a.order || sameElements(*a.order, *b.order));
    // The loop walks only a's keys, so the size test is what catches an extra mode in b: with
    // {study} against {study, home} each key of a would match. The loop ends at the first
    // difference.
    bool sameModeOrders = a.modeToolOrders.size() == b.modeToolOrders.size();
    for (auto it = a.modeToolOrders.cbegin(); sameModeOrders && it != a.modeToolOrders.cend(); ++it)
        sameModeOrders =
            b.modeToolOrders.contains(it.key()) && sameElements(it.value(), b.modeToolOrders.value(it.key()));
    return a.profile == b.profile && sameOrder && sameModeOrders && a.usage == b.usage &&
           a.activity == b.activity && a.note == b.note && a.library == b.library &&
           a.environment == b.environment && sameElements(a.clockZones, b.clockZones) &&
           a.followDeviceLocation == b.followDeviceLocation &&
           a.networkLocationApproved == b.networkLocationApproved &&
           a.deviceLocationAllowed == b.deviceLocationAllowed &&
           a.locationPermissionRequested == b.locationPermissionRequested;
}

} // namespace velk
