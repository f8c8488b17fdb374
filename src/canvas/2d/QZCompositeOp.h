#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>

// The composite operations of the 2D context, in the order scripts and the
// blend table know them.
enum QZCompositeOp : int32_t {
    kQZCompositeOpSourceOver = 0,
    kQZCompositeOpLighter,
    kQZCompositeOpDarker,
    kQZCompositeOpDestinationOut,
    kQZCompositeOpDestinationOver,
    kQZCompositeOpSourceAtop,
    kQZCompositeOpXor,
    kQZCompositeOpCopy,
    kQZCompositeOpSourceIn,
    kQZCompositeOpDestinationIn,
    kQZCompositeOpSourceOut,
    kQZCompositeOpDestinationAtop,
    kQZCompositeOpCount,
};

// A blend function over premultiplied colour, and the factor every vertex
// alpha is multiplied by. "lighter" shares source-over's function and keeps
// the destination whole by sending alpha 0.
struct QZCompositeOpBlend {
    GLenum source;
    GLenum destination;
    float alphaFactor;
};

inline constexpr std::array<QZCompositeOpBlend, kQZCompositeOpCount> compositeOpBlendTable = {{
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, 1},                 // source-over
    {GL_ONE, GL_ONE_MINUS_SRC_ALPHA, 0},                 // lighter
    {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, 1},           // darker
    {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, 1},                // destination-out
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE, 1},                 // destination-over
    {GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1},           // source-atop
    {GL_ONE_MINUS_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1}, // xor
    {GL_ONE, GL_ZERO, 1},                                // copy
    {GL_DST_ALPHA, GL_ZERO, 1},                          // source-in
    {GL_ZERO, GL_SRC_ALPHA, 1},                          // destination-in
    {GL_ONE_MINUS_DST_ALPHA, GL_ZERO, 1},                // source-out
    {GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA, 1},           // destination-atop
}};

// The row of an operation; values outside the table read as source-over.
inline const QZCompositeOpBlend& compositeOpBlend(QZCompositeOp op)
{
    const auto index = static_cast<uint32_t>(op);
    return compositeOpBlendTable[index < compositeOpBlendTable.size() ? index : 0];
}
