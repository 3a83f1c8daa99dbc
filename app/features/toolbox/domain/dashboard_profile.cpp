/*
 * Describes the work modes in one table and maps between a mode, its names and its stored id.
 * Lookups from a mode index the table by enum value, while lookups from an id scan the rows, with
 * general as the fallback for stored values that match nothing. Scenario names, scenario tools and
 * the location card are decided by switches outside the table, so a new mode or scenario has to be
 * considered there too.
 */
#include "features/toolbox/domain/dashboard_profile.h"

#include "core/json/json_value.h"

#include <array>

namespace velk {

namespace {

// One row of the table. The id is what records hold, so changing it makes records saved under the
// old text read as general, unless profileForExactId maps that text as well.
struct ProfileEntry {
    DashboardProfile profile;
    const char* name;
    const char* id;
    QList<DashboardTool> tools;
    QList<DashboardScenario> scenarios;
};

// Rows must stand in the declaration order of DashboardProfile, because entry uses the enum value
// as the index. The compiler checks the number of rows but not their order; two swapped rows would
// give each of those modes the other's id and tools.
const std::array<ProfileEntry, dashboardProfileCount>& profileTable()
{
    using P = DashboardProfile;
    using T = DashboardTool;
    using S = DashboardScenario;
    // Sized by its rows: a row left out fails to compile instead of leaving a blank entry.
    static const auto table = std::to_array<ProfileEntry>({
        {P::general, "general", "general", {T::dailyFortune, T::ichingDivination, T::zodiacDaily}, {}},
        {P::officeAdministration,
         "officeAdministration",
         "office-administration",
         {T::notes, T::countdown, T::checklist, T::worldClock, T::dateDifference},
         {}},
        {P::softwareDevelopment,
         "softwareDevelopment",
         "software-development",
         {T::json, T::text, T::qr, T::notes},
         {}},
        {P::study,
         "study",
         "study",
         {T::countdown, T::notes, T::checklist, T::dateDifference, T::calculator},
         {}},
        {P::educationTraining,
         "educationTraining",
         "education-training",
         {T::countdown, T::stopwatch, T::randomDraw, T::dice, T::notes},
         {S::groups}},
        {P::contentOperations,
         "contentOperations",
         "content-operations",
         {T::text, T::qr, T::notes, T::checklist, T::dateDifference},
         {}},
        {P::eventCheckIn,
         "eventCheckIn",
         "event-check-in",
         {T::countdown, T::qr, T::notes, T::checklist},
         {S::checkIn, S::groups}},
        {P::outdoor, "outdoor", "outdoor", {T::compass, T::checklist}, {}},
        {P::outdoorExploration,
         "outdoorExploration",
         "outdoor-exploration",
         {T::compass, T::level, T::checklist, T::notes, T::converter},
         {}},
        {P::tripBudget,
         "tripBudget",
         "trip-budget",
         {T::converter, T::fuel, T::checklist, T::notes},
         {S::trip}},
        {P::travel,
         "travel",
         "travel",
         {T::worldClock, T::dateDifference, T::checklist, T::notes, T::converter, T::qr},
         {}},
        {P::deliveryLogistics,
         "deliveryLogistics",
         "delivery-logistics",
         {T::checklist, T::qr, T::fuel, T::countdown, T::notes},
         {}},
        {P::training, "training", "training", {T::stopwatch, T::countdown, T::notes}, {}},
        {P::home,
         "home",
         "home",
         {T::checklist, T::countdown, T::converter, T::bluetoothFinder, T::zodiacDaily, T::dailyFortune},
         {}},
        {P::financePurchasing,
         "financePurchasing",
         "finance-purchasing",
         {T::checklist, T::calculator, T::converter, T::notes},
         {}},
        {P::hardwareRepair,
         "hardwareRepair",
         "hardware-repair",
         {T::level, T::converter, T::calculator, T::notes},
         {}},
        {P::leisure,
         "leisure",
         "leisure",
         {T::dice, T::randomDraw, T::countdown, T::stopwatch, T::zodiacDaily, T::dailyFortune,
          T::ichingDivination},
         {}},
    });
    return table;
}

// tripBudget has the value 9 and so reads the tenth row. The index is not range-checked, so the
// argument must be a declared mode.
const ProfileEntry& entry(DashboardProfile profile)
{
    return profileTable()[static_cast<std::size_t>(profile)];
}

} // namespace

QString scenarioName(DashboardScenario scenario)
{
    switch (scenario) {
    case DashboardScenario::trip:
        return u"trip"_qs;
    case DashboardScenario::checkIn:
        return u"checkIn"_qs;
    case DashboardScenario::groups:
        return u"groups"_qs;
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // about a scenario that has no case.
    return {};
}

// The lists are static because callers get a reference, which has to outlive the call.
const QList<DashboardTool>& scenarioTools(DashboardScenario scenario)
{
    static const QList<DashboardTool> trip{DashboardTool::converter, DashboardTool::fuel};
    static const QList<DashboardTool> checkIn{DashboardTool::qr};
    static const QList<DashboardTool> groups{DashboardTool::text, DashboardTool::randomDraw};
    switch (scenario) {
    case DashboardScenario::trip:
        return trip;
    case DashboardScenario::checkIn:
        return checkIn;
    case DashboardScenario::groups:
        return groups;
    }
    // A reference needs something to refer to, so a value outside the enumerators gets the trip
    // list, whereas scenarioName returns an empty text for it.
    return trip;
}

// Takes the modes from the rows, so the table's order is also the order in which callers walk the
// modes.
const std::array<DashboardProfile, dashboardProfileCount>& allDashboardProfiles()
{
    static const std::array<DashboardProfile, dashboardProfileCount> profiles = [] {
        std::array<DashboardProfile, dashboardProfileCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = profileTable()[i].profile;
        return all;
    }();
    return profiles;
}

QString profileName(DashboardProfile profile)
{
    return QString::fromLatin1(entry(profile).name);
}

// Also the key under which DashboardSettings stores a mode's own tool order.
QString profileId(DashboardProfile profile)
{
    return QString::fromLatin1(entry(profile).id);
}

const QList<DashboardTool>& profileTools(DashboardProfile profile)
{
    return entry(profile).tools;
}

const QList<DashboardScenario>& profileScenarios(DashboardProfile profile)
{
    return entry(profile).scenarios;
}

bool profileShowsLocation(DashboardProfile profile)
{
    switch (profile) {
    case DashboardProfile::outdoor:
    case DashboardProfile::outdoorExploration:
    case DashboardProfile::tripBudget:
    case DashboardProfile::travel:
    case DashboardProfile::deliveryLogistics:
        return true;
    // A mode not listed above shows no card, so a new one stays without it until it gets a case
    // here.
    default:
        return false;
    }
}

// The legacy id is only read: profileId gives "event-check-in" for that mode, so a record holding
// the old text is written back with the new one. It is tested apart from the table because no row
// carries it.
std::optional<DashboardProfile> profileForExactId(QStringView id)
{
    // Check-in and groups were once one mode; its records still carry the old id.
    if (id == u"event-groups")
        return DashboardProfile::eventCheckIn;
    // The match is exact and case-sensitive: "trip-budget" finds its row, "Trip-Budget" and
    // "tripBudget" do not.
    for (const ProfileEntry& e : profileTable()) {
        if (id == QLatin1StringView(e.id))
            return e.profile;
    }
    return std::nullopt;
}

// Callers that must tell an unknown id from a real "general" need profileForExactId, since both
// give the same result here.
DashboardProfile profileFromId(QStringView id)
{
    return profileForExactId(id).value_or(DashboardProfile::general);
}

} // namespace velk

namespace velk {

// The explicit QStringView selects the other overload; passing the QString itself would call this
// function again without end.
DashboardProfile profileFromId(const QString& id)
{
    return profileFromId(QStringView(id));
}

DashboardProfile profileFromId(const JsonValue& value)
{
    return profileFromJson(value);
}

DashboardProfile profileFromJson(const JsonValue& value)
{
    if (!value.isString())
        return DashboardProfile::general;
    // The optional is dereferenced without a test of its own and relies on the isString check
    // above. The temporary text lives until the call returns, which is enough because the result
    // is a plain enum value.
    return profileFromId(*value.asString());
}

} // namespace velk
