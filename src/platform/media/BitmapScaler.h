#pragma once

#include "platform/media/Bitmap.h"

namespace platform {

// Resizes bitmaps with proper filtering: each target pixel is the
// area-weighted average of the source pixels it covers when shrinking, a
// bilinear blend when growing. Works on premultiplied pixels so that
// transparent edges do not darken; the result is premultiplied, at scale 1.
// Sizes below 1 are taken as 1. Safe from any thread.
class BitmapScaler {
public:
    static Bitmap scale(const Bitmap& source, int width, int height);
};

} // namespace platform
