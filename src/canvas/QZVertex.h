#pragma once

#include "canvas/QZVector2.h"
#include "canvas/RGBAColor.h"

#include <cstddef>
#include <cstdint>

// The 2D renderer's vertex, read by GL straight from client memory with a
// stride of 20 bytes: position in canvas units (already transformed),
// texture coordinates (0, 0 when untextured) and the premultiplied colour.
struct QZVertex {
    QZVector2 pos;
    QZVector2 uv;
    RGBAColor color;
};

// Attribute locations, bound by name before every 2D program is linked.
enum QZVertexAttribute : uint32_t {
    kQZVertexAttributePos = 0,
    kQZVertexAttributeUv = 1,
    kQZVertexAttributeColor = 2,
};

static_assert(sizeof(QZVertex) == 20, "the 2D programs read vertices with a stride of 20 bytes");
static_assert(offsetof(QZVertex, pos) == 0);
static_assert(offsetof(QZVertex, uv) == 8);
static_assert(offsetof(QZVertex, color) == 16);
