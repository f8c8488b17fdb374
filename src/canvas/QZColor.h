#pragma once

#include "canvas/RGBAColor.h"

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

// Colour texts as scripts write them: "#rgb", "#rrggbb", rgb()/rgba(),
// hsl()/hsla() and the colour names. Parsing never fails: every text yields
// some colour, opaque black for most texts it cannot use. Names match in any
// letter case through a hash, so an unknown text may land on a name's colour.

inline constexpr RGBAColor kQZOpaqueBlack = {0, 0, 0, 255};
inline constexpr RGBAColor kQZTransparentBlack = {0, 0, 0, 0};

// The text as UTF-16 code units.
RGBAColor QZColorFromText(std::u16string_view text);

// "rgba(r,g,b,a)" with alpha as a fraction of 255 with three decimals.
std::string QZColorToText(RGBAColor color);

// Any script value through the script's string conversion; opaque black when
// that conversion throws.
RGBAColor scriptValueToColor(JSContextRef context, JSValueRef value);

JSValueRef colorToScriptValue(JSContextRef context, RGBAColor color);
