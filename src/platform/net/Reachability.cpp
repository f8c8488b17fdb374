/*
 * Decides internet reachability by reading /proc/net/route for an up default route and matching
 * its interface against those getifaddrs reports as up and running. flagsForInternet returns a
 * test override when one is active. Otherwise it reads both sources and hands them to
 * flagsFromRouteTable. Only the Reachable flag is ever produced.
 */
#include "platform/net/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// active tells an override apart from none, while flags may itself be empty to mimic flags that
// cannot be read.
struct Override {
    bool active = false;
    std::optional<uint32_t> flags;
};

Override& testOverride()
{
    static Override value;
    return value;
}

// getifaddrs yields an entry per address, so an interface can appear several times and its name is
// kept once. Loopback is left out, so a default route through it never counts.
std::optional<std::vector<std::string>> interfacesUpAndRunning()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::vector<std::string> names;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const unsigned wanted = IFF_UP | IFF_RUNNING;
        if (!entry->ifa_name || (entry->ifa_flags & wanted) != wanted || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        if (std::find(names.begin(), names.end(), entry->ifa_name) == names.end())
            names.emplace_back(entry->ifa_name);
    }
    freeifaddrs(list);
    return names;
}

} // namespace

uint32_t Reachability::flagsFromRouteTable(const std::string& routeTable, const std::vector<std::string>& upInterfaces)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...;
    // addresses in hexadecimal, the first line a header.
    constexpr unsigned long kRouteUp = 0x1;
    // A line such as "eth0 00000000 <gateway> 0003 0 0 100 00000000" is a default route, and flags
    // 3 hold the up bit, so it gives Reachable when eth0 is in upInterfaces. The gateway column is
    // ignored, and the header line is skipped first.
    std::istringstream lines(routeTable);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flagsText, refCount, use, metric, mask;
        if (!(fields >> name >> destination >> gateway >> flagsText >> refCount >> use >> metric >> mask))
            continue;
        if (destination != "00000000" || mask != "00000000")
            continue;
        unsigned long routeFlags = std::strtoul(flagsText.c_str(), nullptr, 16);
        if (!(routeFlags & kRouteUp))
            continue;
        if (std::find(upInterfaces.begin(), upInterfaces.end(), name) != upInterfaces.end())
            return Reachable;
    }
    return 0;
}

std::optional<uint32_t> Reachability::flagsForInternet()
{
    const Override& override = testOverride();
    if (override.active)
        return override.flags;
    std::ifstream file("/proc/net/route");
    if (!file)
        return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    std::optional<std::vector<std::string>> interfaces = interfacesUpAndRunning();
    if (!interfaces)
        return std::nullopt;
    return flagsFromRouteTable(text.str(), *interfaces);
}

void Reachability::overrideFlags(std::optional<uint32_t> flags)
{
    testOverride() = {true, flags};
}

void Reachability::clearOverride()
{
    testOverride() = {};
}

} // namespace platform
