/*
 * Decodes script numbers straight from a value's 64-bit encoding, and guards that shortcut with a
 * one-time self-test. decode applies the tag masks to any value. check compares decode's answers
 * with the engine's own conversion over fixed numbers, evaluated literals and non-number values.
 * confirm runs that check once per process and publishes the result in an atomic flag, which read
 * consults before decoding.
 */
#include "host/QZEncodedNumber.h"

#include "host/QZJSString.h"
#include "platform/Log.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace {

// Numbers carry these high bits: all of them for 32-bit integers, some of
// them for doubles, which are stored shifted up by kDoubleOffset. Cells,
// booleans, null and undefined carry none.
constexpr uint64_t kNumberTag = 0xfffe000000000000ull;
constexpr uint64_t kDoubleOffset = 1ull << 49;

// Written once, inside the call_once body, with release order, so readers that load with acquire
// see a finished check.
std::atomic<bool> confirmed{false};
std::once_flag checked;

// Stricter than ==: any NaN matches any NaN, and 0.0 and -0.0 differ by their sign bit.
bool sameNumber(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// A value passes when decode refuses it exactly when the engine says it is not a number, and
// otherwise yields the engine's own number.
bool readsAsEngine(JSContextRef context, JSValueRef value)
{
    const std::optional<double> decoded = QZEncodedNumber::decode(value);
    if (!JSValueIsNumber(context, value))
        return !decoded;
    return decoded && sameNumber(*decoded, JSValueToNumber(context, value, nullptr));
}

bool check(JSContextRef context)
{
    constexpr double kNumbers[] = {0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   0.5,
                                   -2.75,
                                   2147483647.0,
                                   -2147483648.0,
                                   2147483648.0,
                                   1e300,
                                   -1e-300,
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    for (double number : kNumbers) {
        if (!readsAsEngine(context, JSValueMakeNumber(context, number)))
            return false;
    }
    // Numbers the engine computed itself (its integers and its doubles) and
    // values of every other kind; literals only, so that the check runs no
    // script of the page's own.
    constexpr const char* kScripts[] = {"7",    "-7 * 3", "1 / 3", "0x7fffffff + 1", "-0",   "0 / 0", "'12'",
                                        "true", "false",  "null",  "void 0",         "({})", "[1]",   "10n"};
    // A script the engine rejects gives a null result, which fails the check just as a wrong
    // reading does.
    for (const char* script : kScripts) {
        JSValueRef value = JSEvaluateScript(context, QZJSString(script), nullptr, nullptr, 1, nullptr);
        if (!value || !readsAsEngine(context, value))
            return false;
    }
    return readsAsEngine(context, JSValueMakeUndefined(context)) && readsAsEngine(context, JSValueMakeNull(context)) &&
           readsAsEngine(context, JSValueMakeBoolean(context, true)) &&
           readsAsEngine(context, JSContextGetGlobalObject(context));
}

} // namespace

bool QZEncodedNumber::confirm(JSContextRef context)
{
    // On builds where a value reference is not 64 bits wide, the encoding is never used.
    if constexpr (sizeof(JSValueRef) != sizeof(uint64_t))
        return false;
    // A null context only reports the current state and never starts the check.
    if (!context)
        return confirmed.load(std::memory_order_acquire);
    std::call_once(checked, [context] {
        const bool ok = check(context);
        if (!ok)
            platform::Log::line("Warning: script numbers are read through the engine's conversion only.");
        confirmed.store(ok, std::memory_order_release);
    });
    return confirmed.load(std::memory_order_acquire);
}

std::optional<double> QZEncodedNumber::read(JSContextRef context, JSValueRef value)
{
    // The relaxed load is a fast path. When it sees false, confirm either runs the check in this
    // context or, once the check has run, reports its result, so a failed check keeps refusing
    // every read.
    if (!confirmed.load(std::memory_order_relaxed) && !confirm(context))
        return std::nullopt;
    return decode(value);
}

std::optional<double> QZEncodedNumber::decode(JSValueRef value)
{
    const uint64_t bits = reinterpret_cast<uintptr_t>(value);
    // All tag bits set means the low 32 bits are an int32: bits ending in 0xfffffff9 decode to -7.
    // Some tag bits set means a double shifted by kDoubleOffset, which the subtraction undoes. No
    // tag bits set means the value is not a number.
    if ((bits & kNumberTag) == kNumberTag)
        return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    if ((bits & kNumberTag) != 0)
        return std::bit_cast<double>(bits - kDoubleOffset);
    return std::nullopt;
}
