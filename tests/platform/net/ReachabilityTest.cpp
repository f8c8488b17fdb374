/*
 * Tests Reachability::flagsFromRouteTable on route tables in text form, each a header row plus
 * tab-separated rows, against a list of interfaces that are up. Only a usable default route on an
 * up interface yields the Reachable flag; every other table here yields 0. A last test checks that
 * overrideFlags replaces the machine's answer and that clearOverride restores it.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Reachability;

// Every case's rows follow this header line.
const char* const kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

struct RouteCase {
    const char* name;
    std::string rows;
    std::vector<std::string> upInterfaces;
    uint32_t flags;
};

class ReachabilityRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ReachabilityRouteTest, ReachableThroughADefaultRouteOnAnInterfaceThatIsUp)
{
    EXPECT_EQ(Reachability::flagsFromRouteTable(kHeader + GetParam().rows, GetParam().upInterfaces), GetParam().flags);
}

// SecondOfTwoDefaults shows that rows after a rejected default are still read; TruncatedRow and
// Empty give 0 rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Tables, ReachabilityRouteTest,
    ::testing::Values(
        RouteCase {"DefaultRoute", "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", {"eth0"},
                   Reachability::Reachable},
        RouteCase {"DefaultRouteInterfaceDown", "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", {},
                   0},
        RouteCase {"DefaultRouteOnAnotherInterface",
                   "wlan0\t00000000\t0100A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n", {"eth0"}, 0},
        RouteCase {"OnlyTheLocalNetwork", "eth0\t0000A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", {"eth0"},
                   0},
        RouteCase {"RouteNotUp", "eth0\t00000000\t0100A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", {"eth0"}, 0},
        RouteCase {"SecondOfTwoDefaults",
                   "tun0\t00000000\t00000000\t0001\t0\t0\t50\t00000000\t0\t0\t0\n"
                   "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
                   {"eth0"}, Reachability::Reachable},
        RouteCase {"TruncatedRow", "eth0\t00000000\t0100A8C0\n", {"eth0"}, 0},
        RouteCase {"Empty", "", {"eth0"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReachabilityTest, OverrideStandsInForTheMachine)
{
    Reachability::overrideFlags(0x28u);
    EXPECT_EQ(Reachability::flagsForInternet(), 0x28u);
    // An override of nullopt stands for no answer at all; it does not clear the override.
    Reachability::overrideFlags(std::nullopt);
    EXPECT_EQ(Reachability::flagsForInternet(), std::nullopt);
    // Cleared so that later tests see the machine's own flags.
    Reachability::clearOverride();
    // The machine's own answer: readable here, whatever it says.
    EXPECT_TRUE(Reachability::flagsForInternet().has_value());
}

} // namespace
