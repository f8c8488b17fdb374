/*
 * Fills one process-wide Device from uname, with fixed fallbacks for a field that is empty or when
 * uname fails. It also compares dotted version texts numerically, part by part.
 */
#include "platform/system/Device.h"

#include <sys/utsname.h>

#include <cstdlib>

namespace platform {

Device& Device::current()
{
    static Device device;
    return device;
}

Device::Device()
{
    struct utsname names {};
    if (uname(&names) == 0) {
        systemName_ = names.sysname;
        machine_ = names.machine;
        // Keep only the numeric head of the release ("6.1.0-18-amd64" -> "6.1.0").
        std::string release = names.release;
        // With no other character, find gives npos and substr keeps the whole release. A release
        // that starts with a letter gives an empty version, which becomes "0" below.
        size_t end = release.find_first_not_of("0123456789.");
        systemVersion_ = release.substr(0, end);
    }
    if (systemName_.empty())
        systemName_ = "Linux";
    if (systemVersion_.empty())
        systemVersion_ = "0";
    if (machine_.empty())
        machine_ = "unknown";
    model_ = "PC";
}

namespace {
// Reads the next dotted part; missing parts count as 0.
long nextPart(const std::string& text, size_t& pos)
{
    if (pos >= text.size())
        return 0;
    long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Only the first nine digits of a part count, so long does not overflow.
        if (value < 100000000)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    // Skips a non-digit tail of the part ("2-rc" reads as 2), then the dot after it.
    while (pos < text.size() && text[pos] != '.')
        ++pos;
    if (pos < text.size())
        ++pos;
    return value;
}
} // namespace

int Device::compareVersions(const std::string& a, const std::string& b)
{
    size_t pa = 0;
    size_t pb = 0;
    // Runs while either text has parts left, and the shorter one supplies zeros: "1.0" equals "1",
    // and "1.2" is above "1.1.9".
    while (pa < a.size() || pb < b.size()) {
        long x = nextPart(a, pa);
        long y = nextPart(b, pb);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace platform
