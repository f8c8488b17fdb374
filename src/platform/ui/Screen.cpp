/*
 * Keeps one shared screen; configure leaves any value whose replacement is zero, negative or NaN
 * as it was.
 */
#include "platform/ui/Screen.h"

namespace platform {

Screen& Screen::main()
{
    static Screen screen;
    return screen;
}

void Screen::configure(float widthPoints, float heightPoints, float scale)
{
    if (widthPoints > 0)
        width_ = widthPoints;
    if (heightPoints > 0)
        height_ = heightPoints;
    if (scale > 0)
        scale_ = scale;
}

} // namespace platform
