/*
 * Checks small rules of the platform layers: which position fixes pass the distance filter, when
 * two lists of connection kinds are equal, and how the Qt permission follows the position source.
 */
#include "platform/connectivity/connectivity_monitor.h"
#include "platform/location/location_permission.h"
#include "platform/location/position_source.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

TEST(PositionDistanceFilter, PassesTheFirstFixAndThenOnlyThoseAKilometreAway)
{
    PositionDistanceFilter filter;
    PositionFix fix;
    fix.latitude = 52.5;
    fix.longitude = 13.4;
    EXPECT_TRUE(filter.pass(fix));
    fix.latitude = 52.5 + 0.008; // about 890 m north
    EXPECT_FALSE(filter.pass(fix));
    // The distance counts from the last fix that passed, not from the rejected one, which is only
    // 0.0011 degrees away.
    fix.latitude = 52.5 + 0.0091; // about 1010 m from the last one passed
    EXPECT_TRUE(filter.pass(fix));
    // The fix that just passed is the new reference, so a step of about 11 m is held back.
    fix.latitude += 0.0001;
    EXPECT_FALSE(filter.pass(fix));
}

TEST(ConnectionKinds, CompareAsSets)
{
    using K = ConnectionKind;
    EXPECT_TRUE(sameConnectionKinds({K::wifi, K::ethernet}, {K::ethernet, K::wifi, K::wifi}));
    EXPECT_TRUE(sameConnectionKinds({}, {}));
    EXPECT_FALSE(sameConnectionKinds({K::wifi}, {K::wifi, K::none}));
    // An empty list and a list holding none are different sets.
    EXPECT_FALSE(sameConnectionKinds({}, {K::none}));
}

TEST(QtLocationPermission, WhileInUseExactlyWhenAPositionSourceExists)
{
    QtPositionSource positions;
    QtLocationPermission permission;
    // Whether a source exists depends on the machine, so the expected state is worked out from it.
    const bool enabled = finishTask(positions.serviceEnabled());
    EXPECT_EQ(finishTask(permission.current()),
              enabled ? LocationPermissionState::whileInUse : LocationPermissionState::denied);
}

} // namespace
} // namespace velk::test
