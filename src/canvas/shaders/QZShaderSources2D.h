#pragma once

#include <string_view>

// The texts of the 2D renderer's shaders, compiled at run time. Every 2D
// program joins the one vertex shader with one fragment shader.
//
// With screen = (width, height) canvas row 0 lands on the framebuffer's
// first (bottom) row; with screen = (width, -height) it lands at the top.
// The sampler is never set, so it reads texture unit 0.
namespace QZShaderSources2D {

inline constexpr std::string_view kVertex = R"(
attribute vec2 pos;
attribute vec2 uv;
attribute vec4 color;
varying lowp vec4 vColor;
varying highp vec2 vUv;
uniform highp vec2 screen;

void main()
{
    vColor = color;
    vUv = uv;
    gl_Position = vec4(pos * vec2(2.0, 2.0) / screen - clamp(screen, -1.0, 1.0), 0.0, 1.0);
}
)";

inline constexpr std::string_view kFragmentFlat = R"(
varying lowp vec4 vColor;
varying highp vec2 vUv;

void main()
{
    gl_FragColor = vColor;
}
)";

inline constexpr std::string_view kFragmentTexture = R"(
varying lowp vec4 vColor;
varying highp vec2 vUv;
uniform sampler2D texture;

void main()
{
    gl_FragColor = texture2D(texture, vUv) * vColor;
}
)";

// Glyph atlases: only the texel's alpha counts.
inline constexpr std::string_view kFragmentAlphaTexture = R"(
varying lowp vec4 vColor;
varying highp vec2 vUv;
uniform sampler2D texture;

void main()
{
    gl_FragColor = texture2D(texture, vUv).aaaa * vColor;
}
)";

// Patterns repeat at 1 whatever the texture's wrap mode, so textures of any
// size (not only powers of two) can repeat.
inline constexpr std::string_view kFragmentPattern = R"(
varying lowp vec4 vColor;
varying highp vec2 vUv;
uniform sampler2D texture;

void main()
{
    gl_FragColor = texture2D(texture, mod(vUv, vec2(1.0, 1.0))) * vColor;
}
)";

// The gradient from circle inner = (x0, y0, r0) to the circle moved by
// diff = (x1 - x0, y1 - y0, r1 - r0); vUv carries the fragment's canvas
// coordinates. t solves a t^2 - 2 b t + c = 0 for the circle through the
// fragment: the larger root when its radius r0 + t (r1 - r0) is not
// negative, else the smaller one when its radius is not negative, else
// nothing is painted. With a = 0 (a start circle touching the end circle
// from inside) the equation is linear; two equal circles paint nothing.
inline constexpr std::string_view kFragmentRadialGradient = R"(precision highp float;
varying lowp vec4 vColor;
varying highp vec2 vUv;
uniform sampler2D texture;
uniform mediump vec3 inner;
uniform mediump vec3 diff;

void main()
{
    vec2 p = vUv - inner.xy;
    float a = dot(diff.xy, diff.xy) - diff.z * diff.z;
    float b = dot(p, diff.xy) + inner.z * diff.z;
    float c = dot(p, p) - inner.z * inner.z;
    float t = 0.0;
    bool painted = false;
    if (abs(a) <= 1e-6 * (dot(diff.xy, diff.xy) + diff.z * diff.z)) {
        if (b != 0.0) {
            t = c / (2.0 * b);
            painted = inner.z + diff.z * t >= 0.0;
        }
    } else {
        float d = b * b - a * c;
        if (d >= 0.0) {
            float root = sqrt(d);
            float high = max((b + root) / a, (b - root) / a);
            float low = min((b + root) / a, (b - root) / a);
            if (inner.z + diff.z * high >= 0.0) {
                t = high;
                painted = true;
            } else if (inner.z + diff.z * low >= 0.0) {
                t = low;
                painted = true;
            }
        }
    }
    gl_FragColor = painted ? texture2D(texture, vec2(t, 0.0)) * vColor : vec4(0.0);
}
)";

} // namespace QZShaderSources2D
