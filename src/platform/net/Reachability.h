#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Whether the machine can reach the internet, as reachability flags: read
// from the IPv4 routing table (a default route) and the interfaces that are
// up and running. Tests may put fixed flags in place of the machine's.
class Reachability {
public:
    enum Flag : uint32_t {
        TransientConnection = 1u << 0,
        Reachable = 1u << 1,
        ConnectionRequired = 1u << 2,
        ConnectionOnTraffic = 1u << 3,
        InterventionRequired = 1u << 4,
        ConnectionOnDemand = 1u << 5,
        IsLocalAddress = 1u << 16,
        IsDirect = 1u << 17,
    };

    // The flags of the route to any IPv4 host (the zero address); none when
    // they cannot be read.
    static std::optional<uint32_t> flagsForInternet();

    // The flags a routing table (the text of /proc/net/route) gives, with
    // the names of the interfaces that are up and running: Reachable when a
    // default route goes out through one of them, else no flag.
    static uint32_t flagsFromRouteTable(const std::string& routeTable, const std::vector<std::string>& upInterfaces);

    // Tests: fixed flags, or none to act as if they cannot be read.
    static void overrideFlags(std::optional<uint32_t> flags);
    static void clearOverride();
};

} // namespace platform
