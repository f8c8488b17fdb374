#pragma once

#include "platform/ui/View.h"

namespace platform {

// The main screen: bounds in points and the scale to pixels. Defaults to a
// 320 x 568 point screen at scale 2; launch options and tests may change it.
class Screen {
public:
    static Screen& main();

    Rect bounds() const { return {0, 0, width_, height_}; }
    float scale() const { return scale_; }

    void configure(float widthPoints, float heightPoints, float scale);

private:
    float width_ = 320;
    float height_ = 568;
    float scale_ = 2;
};

} // namespace platform
