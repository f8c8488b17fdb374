/*
 * Bridges a canvas's style rectangle to script as the `width`, `height`, `left` and `top`
 * properties. Each getter and setter passes a pointer to one `platform::Rect` field, so all four
 * pairs share `pixelText` and `setFromValue`. Reads take the value from the canvas and return it
 * as text with six decimals and "px". Writes take a script number as it is, or else the leading
 * number of its text, and hand it to the canvas. With no canvas attached, reads give 0 and writes
 * do nothing.
 */
#include "canvas/QZBindingCanvasStyle.h"

#include "canvas/QZBindingCanvas.h"
#include "canvas/QZNumberText.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"

#include <charconv>
#include <cmath>

float QZBindingCanvasStyle::parseStyleText(const std::string& text)
{
    // from_chars reads the C locale's number syntax whatever the process
    // locale is; it takes no leading '+', which a style text may carry.
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // Only space, tab and newline are skipped; any other leading whitespace makes `from_chars`
    // fail, so the result is 0.
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // Parsing stops at the first unit that is not part of a number: "100px" gives 100, "px" stops
    // at `begin` and gives 0, and an overflowing "1e999" or an "inf" text also gives 0.
    if (error != std::errc() || stop == begin || !std::isfinite(value))
        return 0;
    return QZCheckedFloat(value);
}

JSValueRef QZBindingCanvasStyle::pixelText(JSContextRef ctx, float platform::Rect::*field)
{
    const float value = binding ? binding->styleValue(field) : 0.0f;
    return stringToScriptValue(ctx, QZFormatFixed(value, 6) + "px");
}

void QZBindingCanvasStyle::setFromValue(JSContextRef ctx, JSValueRef value, float platform::Rect::*field)
{
    if (!binding)
        return;
    float number = 0;
    // A number skips the text path entirely, so 12.5 stays 12.5 without any formatting round trip.
    if (JSValueIsNumber(ctx, value))
        number = QZCheckedFloat(JSValueToNumber(ctx, value, nullptr));
    else
        number = parseStyleText(scriptValueToString(ctx, value).value_or(""));
    // The value is sent even when it is 0, so an unparsable text sets the side to 0 rather than
    // leaving it unchanged.
    binding->setStyleValue(field, number);
}

JSValueRef QZBindingCanvasStyle::_get_width(JSContextRef ctx)
{
    return pixelText(ctx, &platform::Rect::width);
}

void QZBindingCanvasStyle::_set_width(JSContextRef ctx, JSValueRef value)
{
    setFromValue(ctx, value, &platform::Rect::width);
}

JSValueRef QZBindingCanvasStyle::_get_height(JSContextRef ctx)
{
    return pixelText(ctx, &platform::Rect::height);
}

void QZBindingCanvasStyle::_set_height(JSContextRef ctx, JSValueRef value)
{
    setFromValue(ctx, value, &platform::Rect::height);
}

JSValueRef QZBindingCanvasStyle::_get_left(JSContextRef ctx)
{
    return pixelText(ctx, &platform::Rect::x);
}

void QZBindingCanvasStyle::_set_left(JSContextRef ctx, JSValueRef value)
{
    setFromValue(ctx, value, &platform::Rect::x);
}

JSValueRef QZBindingCanvasStyle::_get_top(JSContextRef ctx)
{
    return pixelText(ctx, &platform::Rect::y);
}

void QZBindingCanvasStyle::_set_top(JSContextRef ctx, JSValueRef value)
{
    setFromValue(ctx, value, &platform::Rect::y);
}

namespace {
// `left` and `top` map to the rectangle's `x` and `y`.
constexpr QZBindingMember kQZBindingCanvasStyleMembers[] = {
    QZProperty<&QZBindingCanvasStyle::_get_width, &QZBindingCanvasStyle::_set_width>("width"),
    QZProperty<&QZBindingCanvasStyle::_get_height, &QZBindingCanvasStyle::_set_height>("height"),
    QZProperty<&QZBindingCanvasStyle::_get_left, &QZBindingCanvasStyle::_set_left>("left"),
    QZProperty<&QZBindingCanvasStyle::_get_top, &QZBindingCanvasStyle::_set_top>("top"),
};
} // namespace

const QZBindingClassInfo QZBindingCanvasStyle::classInfo = {"CanvasStyle", &QZBindingBase::classInfo, kQZBindingCanvasStyleMembers, nullptr};
