/*
 * Parses the command line into LaunchOptions. Each argument must name an entry of kOptions,
 * written as "--name value" or "--name=value", and apply checks the value and stores it. Parsing
 * fills a local copy and assigns it to out only when every argument passes, so after a failure out
 * keeps its earlier contents and error holds one message. The executable path comes from
 * /proc/self/exe, or from argv[0] when that link cannot be read.
 */
#include "platform/system/LaunchOptions.h"

#include "platform/net/Url.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

// Screen sizes beyond GL's largest renderbuffer cannot be drawn.
constexpr double kMaxScreenPixels = 16384;
constexpr double kMaxScreenScale = 8;

std::optional<uint64_t> parseCount(const std::string& text)
{
    // strtoull skips blanks and takes a sign ("-1" is a huge number): only
    // plain digits are a count.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // ERANGE catches values beyond unsigned long long, and the end check refuses trailing text
    // such as "10x" or "10 ".
    if (errno == ERANGE || end != text.c_str() + text.size())
        return std::nullopt;
    return static_cast<uint64_t>(value);
}

std::optional<double> parsePositiveNumber(const std::string& text)
{
    // Decimal only: strtod would also take blanks, signs, "inf", "nan" and
    // hexadecimal.
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')
        || text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // "1e999" overflows to ERANGE, and "1..2" or "1e5e" stop early and fail the end check. value
    // <= 0 refuses "0" and "0.0".
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// "WxH@S" or "WxH" (the scale then stays the screen's default).
bool parseScreen(const std::string& text, LaunchOptions& out, std::string& error)
{
    const size_t times = text.find('x');
    const size_t at = text.find('@');
    // The width comes before the first 'x' and the scale after '@', so an '@' before the 'x', as
    // in "2@320x568", is refused.
    if (times == std::string::npos || (at != std::string::npos && at < times)) {
        error = "--screen needs WIDTHxHEIGHT@SCALE (such as 320x568@2), not " + Url::quotedOnOneLine(text);
        return false;
    }
    const std::string widthText = text.substr(0, times);
    // The height runs from after the 'x' to the '@', or to the end when there is none: "320x568@2"
    // gives "568". A second 'x' stays in the height text and fails the number check.
    const std::string heightText = text.substr(times + 1, at == std::string::npos ? std::string::npos : at - times - 1);
    const auto width = parsePositiveNumber(widthText);
    const auto height = parsePositiveNumber(heightText);
    // Stays 0 when no '@' is given. A parsed scale is always above 0, so the two cannot be mixed
    // up.
    std::optional<double> scale = 0.0;
    if (at != std::string::npos)
        scale = parsePositiveNumber(text.substr(at + 1));
    if (!width || !height || !scale) {
        error = "--screen needs positive numbers in WIDTHxHEIGHT@SCALE, not " + Url::quotedOnOneLine(text);
        return false;
    }
    // Limits are checked in pixels: 320x568@2 is 640x1136, within 16384. Without a scale the
    // points count as pixels, and 0.3x0.3@2 is refused as under one pixel.
    const double pixelScale = *scale > 0 ? *scale : 1;
    if (*scale > kMaxScreenScale || *width * pixelScale > kMaxScreenPixels || *height * pixelScale > kMaxScreenPixels
        || *width * pixelScale < 1 || *height * pixelScale < 1) {
        error = "--screen " + Url::quotedOnOneLine(text) +
                " is out of range (at most 16384 pixels a side, scale at most 8)";
        return false;
    }
    out.screenWidth = static_cast<float>(*width);
    out.screenHeight = static_cast<float>(*height);
    out.screenScale = static_cast<float>(*scale);
    return true;
}

std::string readExecutablePath(int argc, const char* const* argv)
{
    std::string path(4096, '\0');
    // readlink adds no NUL and truncates silently, so a length equal to the buffer size may be cut
    // short and falls back to argv[0].
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length > 0 && static_cast<size_t>(length) < path.size()) {
        path.resize(static_cast<size_t>(length));
        return path;
    }
    // Empty when argv[0] is absent too.
    return argc > 0 && argv && argv[0] ? argv[0] : "";
}

enum class Takes { Nothing, Value };

struct OptionSpec {
    std::string_view name;
    Takes takes;
};

constexpr OptionSpec kOptions[] = {
    {"--headless", Takes::Nothing},
    {"--frames", Takes::Value},
    {"--resources", Takes::Value},
    {"--script", Takes::Value},
    {"--screenshot", Takes::Value},
    {"--fixed-step", Takes::Nothing},
    {"--screen", Takes::Value},
    {"--input", Takes::Value},
    {"--help", Takes::Nothing},
};

const OptionSpec* findOption(std::string_view name)
{
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name)
            return &spec;
    }
    return nullptr;
}

bool apply(std::string_view name, const std::string& value, LaunchOptions& out, std::string& error)
{
    if (name == "--headless") {
        out.headless = true;
    } else if (name == "--fixed-step") {
        out.fixedStep = true;
    } else if (name == "--help") {
        out.showHelp = true;
    } else if (name == "--frames") {
        const auto count = parseCount(value);
        // Refuses 0, and anything parseCount rejects, such as "-1", "+5" or " 5".
        if (!count || *count == 0) {
            error = "--frames needs a whole number of at least 1, not " + Url::quotedOnOneLine(value);
            return false;
        }
        out.frames = *count;
    } else if (name == "--screen") {
        return parseScreen(value, out, error);
    } else if (value.empty()) {
        // Reached only by the path options, since every other name matched a branch above;
        // "--script=" fails here.
        error = std::string(name) + " needs a non-empty value";
        return false;
    } else if (name == "--resources") {
        out.resources = value;
    } else if (name == "--script") {
        out.script = value;
    } else if (name == "--screenshot") {
        out.screenshot = value;
    } else if (name == "--input") {
        out.input = value;
    }
    return true;
}

} // namespace

bool LaunchOptions::parse(int argc, const char* const* argv, LaunchOptions& out, std::string& error)
{
    LaunchOptions parsed;
    parsed.executablePath = readExecutablePath(argc, argv);
    for (int index = 1; index < argc; ++index) {
        // A null entry reads as empty and is reported as an unexpected argument.
        const std::string argument = argv[index] ? argv[index] : "";
        // Both "--name value" and "--name=value".
        const size_t equals = argument.find('=');
        // With no '=', equals is npos and the name is the whole argument; "--frames=3" gives the
        // name "--frames".
        const std::string name = argument.substr(0, equals);
        // Only arguments that start with "--" are looked up: "-h" is an unknown option and
        // "file.js" an unexpected argument.
        const OptionSpec* spec = argument.rfind("--", 0) == 0 ? findOption(name) : nullptr;
        if (!spec) {
            error = argument.rfind("-", 0) == 0 ? "unknown option " + Url::quotedOnOneLine(argument)
                                                : "unexpected argument " + Url::quotedOnOneLine(argument);
            return false;
        }
        std::string value;
        if (spec->takes == Takes::Value) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (index + 1 < argc && argv[index + 1]) {
                // The next argument is taken as the value even when it starts with "--": "--script
                // --headless" sets the script to "--headless".
                value = argv[++index];
            } else {
                error = name + " needs a value";
                return false;
            }
        } else if (equals != std::string::npos) {
            // "--headless=1" is refused, so apply never sees a value for a flag.
            error = name + " takes no value";
            return false;
        }
        // A repeated option overwrites the earlier one: "--frames 5 --frames 7" ends at 7.
        if (!apply(name, value, parsed, error))
            return false;
    }
    out = std::move(parsed);
    // Cleared on success, so no message from an earlier call stays behind.
    error.clear();
    return true;
}

std::string LaunchOptions::usage()
{
    // This text is not built from kOptions, so a new option needs its own line here as well.
    return "usage: tiku [options]\n"
           "  --headless            no window even when a display exists\n"
           "  --frames N            quit cleanly after N display refreshes\n"
           "  --resources DIR       the resource folder that holds App/ (default: the executable's folder)\n"
           "  --script PATH         the script the root controller loads (relative to the application folder)\n"
           "  --screenshot FILE     at exit, write what the screen showed last as PNG\n"
           "  --fixed-step          refresh as fast as possible on a virtual 60 Hz clock\n"
           "  --screen WxH@S        main screen size in points and scale (such as 320x568@2)\n"
           "  --input FILE          play recorded touches, one a line: <refresh> <began|moved|ended> <x> <y>\n"
           "  --help                show this text\n";
}

} // namespace platform
