/*
 * Checks where MoviePlayerView::pictureRect places a 64 x 32 picture inside 320 x 480 bounds for
 * each of four mode numbers, and that a picture with no size gets an empty rect.
 */
#include "platform/media/MoviePlayerView.h"

#include <gtest/gtest.h>

namespace {

using platform::MoviePlayerView;
using platform::Rect;

TEST(MoviePlayerViewTest, ScalingModesPlaceThePicture)
{
    // A 64 x 32 picture in 320 x 480 bounds.
    struct Case {
        int mode;
        Rect expected;
    };
    // Mode 0 centres the picture unscaled, (320-64)/2 = 128; mode 1 scales by 320/64 = 5 to 320 x
    // 160 at y 160; mode 2 scales by 480/32 = 15 to 960 wide at x -320; mode 3 fills the bounds.
    for (const Case& c : {Case{0, {128, 224, 64, 32}}, Case{1, {0, 160, 320, 160}}, Case{2, {-320, 0, 960, 480}},
                          Case{3, {0, 0, 320, 480}}}) {
        const Rect r = MoviePlayerView::pictureRect(c.mode, 320, 480, 64, 32);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.mode;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.mode;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.mode;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.mode;
    }
    // No picture yet: nothing to place.
    EXPECT_EQ(MoviePlayerView::pictureRect(1, 320, 480, 0, 0).width, 0);
}

} // namespace
