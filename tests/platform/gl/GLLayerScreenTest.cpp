// The window's road for presented frames, run headless: the same GL copies
// and draws that show frames in a window, drawn into a framebuffer of the
// test's own and read back.
#include "platform/gl/GLLayerScreen.h"

#include "platform/gl/GLContext.h"
#include "platform/gl/GLLayer.h"
#include "platform/media/Bitmap.h"
#include "platform/ui/OverlayCanvas.h"
#include "support/LayerDrawable.h"
#include "support/Pixel.h"

#include <GLES2/gl2.h>
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Bitmap;
using platform::CapturedFrame;
using platform::Color;
using platform::GLContext;
using platform::GLLayer;
using platform::GLLayerScreen;
using platform::OverlayCanvas;

// The layer of a 100 x 200 point screen at scale 2.
constexpr float kPoints[2] = {100, 200};
constexpr float kScale = 2;
constexpr int kWidth = 200;
constexpr int kHeight = 400;

// Views over the game, as the window paints them: a translucent banner
// along the bottom, a rounded button with a border and a label (edges and
// glyphs of partial coverage), a translucent picture and two translucent
// rectangles crossing each other and the banner.
void paintViews(CapturedFrame& frame)
{
    OverlayCanvas canvas(frame.pixels, frame.width, frame.height, frame.width / kPoints[0]);
    canvas.fillRect({0, 150, 100, 50}, Color{0.1f, 0.2f, 0.8f, 0.85f});
    canvas.strokeRect({0.5f, 150.5f, 99, 49}, 1, Color{1, 1, 1, 1});
    canvas.drawText(8, 165, "Ad: Tiku", 14, Color{1, 1, 1, 1});
    canvas.fillRoundedRect({20, 40, 60, 30}, 8, Color{1, 0.6f, 0.1f, 0.7f});
    canvas.strokeRoundedRect({20, 40, 60, 30}, 8, 1.5f, Color{0, 0, 0, 0.9f});
    canvas.drawCentredText({20, 40, 60, 30}, "Play", 12, Color{1, 1, 1, 1});
    canvas.fillRect({10, 100, 50, 60}, Color{0.9f, 0.1f, 0.3f, 0.4f});
    canvas.fillRect({30, 120, 60, 20}, Color{0.2f, 0.9f, 0.2f, 0.5f});
    Bitmap picture;
    picture.width = 4;
    picture.height = 4;
    for (int i = 0; i < 16; ++i) {
        const uint8_t alpha = static_cast<uint8_t>(40 + i * 13);
        picture.rgba.insert(picture.rgba.end(), {static_cast<uint8_t>(i * 16), 200, 90, alpha});
    }
    canvas.drawImage({60, 80, 30, 30}, picture);
}

// A frame of the game's own: bands of colour, one of them translucent (a
// WebGL canvas may present alpha below 1).
void drawGameFrame()
{
    const struct {
        int y;
        int height;
        float colour[4];
    } bands[] = {
        {0, 100, {0.2f, 0.6f, 0.3f, 1}},
        {100, 150, {0.9f, 0.8f, 0.1f, 1}},
        {250, 100, {0.3f, 0.1f, 0.5f, 0.6f}},
        {350, 50, {0.05f, 0.05f, 0.05f, 1}},
    };
    glEnable(GL_SCISSOR_TEST);
    for (const auto& band : bands) {
        glScissor(0, band.y, kWidth, band.height);
        glClearColor(band.colour[0] * band.colour[3], band.colour[1] * band.colour[3], band.colour[2] * band.colour[3],
                     band.colour[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

// The bound framebuffer's pixels, top row first.
CapturedFrame readBack(int width, int height)
{
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    CapturedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(rows.size());
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.pixels.data() + y * rowBytes, rows.data() + (height - 1 - y) * rowBytes, rowBytes);
    return frame;
}

class GLLayerScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = GLContext::create();
        ASSERT_TRUE(context_ && GLContext::setCurrent(context_));
        layer_.setBounds(kPoints[0], kPoints[1]);
        layer_.setContentsScale(kScale);
        ASSERT_TRUE(makeLayerDrawable(layer_, renderbuffer_, framebuffer_));
        ASSERT_TRUE(makeTarget(kWidth, kHeight));
    }

    void TearDown() override
    {
        screen_.reset();
        GLContext::setCurrent(nullptr);
    }

    // The window stand-in: a texture of the given size in a framebuffer.
    bool makeTarget(int width, int height)
    {
        glGenTextures(1, &targetTexture_);
        glBindTexture(GL_TEXTURE_2D, targetTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &targetFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture_, 0);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        target_ = {targetFramebuffer_, width, height};
        return complete;
    }

    // What the target shows, top row first.
    CapturedFrame shown()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer);
        CapturedFrame frame = readBack(target_.width, target_.height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        return frame;
    }

    // What the software compose shows for the renderbuffer as it is now.
    CapturedFrame composedInSoftware()
    {
        CapturedFrame frame = readBack(kWidth, kHeight);
        paintViews(frame);
        return frame;
    }

    void clearDrawable(float r, float g, float b)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    bool present(const std::vector<uint64_t>& description)
    {
        return screen_->present(renderbuffer_, kWidth, kHeight, description, paint_, target_);
    }

    std::shared_ptr<GLContext> context_;
    GLLayer layer_;
    GLuint renderbuffer_ = 0;
    GLuint framebuffer_ = 0;
    GLuint targetTexture_ = 0;
    GLuint targetFramebuffer_ = 0;
    GLLayerScreen::Target target_;
    std::unique_ptr<GLLayerScreen> screen_ = std::make_unique<GLLayerScreen>();
    int paints_ = 0;
    GLLayerScreen::Paint paint_ = [this](CapturedFrame& frame) {
        ++paints_;
        paintViews(frame);
    };
};

// Blending the uploaded overlay over the frame in GL gives the picture that
// painting the views over the read-back frame gives, within the rounding of
// blending in two steps.
TEST_F(GLLayerScreenTest, ShowsWhatTheSoftwareComposeShows)
{
    drawGameFrame();
    const CapturedFrame expected = composedInSoftware();
    ASSERT_TRUE(present({1}));
    const CapturedFrame actual = shown();

    int worst = 0;
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Pixel want = capturedPixel(expected, x, y);
            const Pixel got = capturedPixel(actual, x, y);
            for (size_t c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(want[c]) - int(got[c])));
            if (!near(want, got, 2) && ++differing <= 5)
                ADD_FAILURE() << "at (" << x << ", " << y << "): " << describe(got) << ", software " << describe(want);
        }
    }
    EXPECT_EQ(differing, 0) << "pixels further than 2 apart; the worst channel is " << worst << " apart";
    // The views did change the picture: the banner's blue over the dark band.
    const Pixel banner = capturedPixel(actual, 150, 380);
    EXPECT_GT(banner[2], 150) << describe(banner);
}

// A window scaled to fit a smaller desktop: both roads scale with linear
// filtering, so away from the edges of what the views draw they agree.
TEST_F(GLLayerScreenTest, AScaledWindowShowsWhatTheScaledComposeShows)
{
    ASSERT_TRUE(makeTarget(150, 300));
    drawGameFrame();
    const CapturedFrame expected = composedInSoftware();
    ASSERT_TRUE(present({1}));
    const CapturedFrame actual = shown();
    // Points inside flat areas: the game alone, the banner, the button, the
    // two crossing rectangles.
    const struct {
        float x;
        float y;
    } places[] = {{50, 10}, {90, 190}, {50, 155}, {25, 65}, {15, 105}, {40, 130}, {85, 60}};
    for (const auto& place : places) {
        const Pixel want = capturedPixel(expected, static_cast<int>(place.x * kScale), static_cast<int>(place.y * kScale));
        const Pixel got = capturedPixel(actual, static_cast<int>(place.x * 1.5f), static_cast<int>(place.y * 1.5f));
        expectPixel(got, want, "at " + std::to_string(place.x) + ", " + std::to_string(place.y) + " points", 2);
    }
}

// The screen context clears its renderbuffer after each present and the
// game may draw nothing more: a view that appears, changes or goes is drawn
// over the frame last presented.
TEST_F(GLLayerScreenTest, AnOverlayChangeWithoutAPresentShowsOverTheLastFrame)
{
    drawGameFrame();
    const CapturedFrame frame = readBack(kWidth, kHeight);
    CapturedFrame withViews = frame;
    paintViews(withViews);
    ASSERT_TRUE(present({}));
    clearDrawable(1, 0, 0);

    auto expectShows = [this](const CapturedFrame& expected, const char* what) {
        const CapturedFrame actual = shown();
        for (int y = 0; y < kHeight; y += 7) {
            for (int x = 0; x < kWidth; x += 5)
                expectPixel(capturedPixel(actual, x, y), capturedPixel(expected, x, y), what, 2);
        }
    };
    EXPECT_FALSE(screen_->showOverlay({}, paint_, target_)) << "nothing changed";

    EXPECT_TRUE(screen_->showOverlay({7}, paint_, target_));
    expectShows(withViews, "the views appeared");
    EXPECT_FALSE(screen_->showOverlay({7}, paint_, target_)) << "nothing changed since";

    EXPECT_TRUE(screen_->showOverlay({}, paint_, target_));
    expectShows(frame, "the views went");
}

// The overlay is painted and uploaded when its description changes (or the
// frame's size does), never while it stays the same.
TEST_F(GLLayerScreenTest, NothingIsUploadedWhileTheOverlayStaysTheSame)
{
    drawGameFrame();
    ASSERT_TRUE(present({1, 2}));
    EXPECT_EQ(screen_->overlayUploadCount(), 1u);
    EXPECT_EQ(paints_, 1);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(present({1, 2}));
        EXPECT_FALSE(screen_->showOverlay({1, 2}, paint_, target_));
    }
    EXPECT_EQ(screen_->overlayUploadCount(), 1u);
    EXPECT_EQ(paints_, 1);

    EXPECT_TRUE(screen_->showOverlay({1, 3}, paint_, target_));
    EXPECT_EQ(screen_->overlayUploadCount(), 2u);
    ASSERT_TRUE(present({1, 3}));
    EXPECT_EQ(screen_->overlayUploadCount(), 2u);

    // No views: nothing to upload, and nothing drawn over the frame.
    ASSERT_TRUE(present({}));
    EXPECT_EQ(screen_->overlayUploadCount(), 2u);
    EXPECT_EQ(paints_, 2);
    clearDrawable(0, 0, 1);
    ASSERT_TRUE(present({}));
    expectPixel(capturedPixel(shown(), 100, 390), {0, 0, 255, 255}, "no banner");

    // Views that paint nothing upload nothing either.
    ASSERT_TRUE(screen_->present(renderbuffer_, kWidth, kHeight, {9}, [](CapturedFrame&) {}, target_));
    EXPECT_EQ(screen_->overlayUploadCount(), 2u);
    expectPixel(capturedPixel(shown(), 100, 390), {0, 0, 255, 255}, "views that paint nothing");
}

TEST_F(GLLayerScreenTest, AFrameOfAnotherSizeIsPaintedForAgain)
{
    drawGameFrame();
    ASSERT_TRUE(present({1}));
    EXPECT_EQ(screen_->overlayUploadCount(), 1u);

    GLLayer smaller;
    smaller.setBounds(kPoints[0], kPoints[1]);
    smaller.setContentsScale(1);
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    ASSERT_TRUE(makeLayerDrawable(smaller, renderbuffer, framebuffer));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    int paintedWidth = 0;
    ASSERT_TRUE(screen_->present(renderbuffer, 100, 200, {1},
                                 [&](CapturedFrame& frame) {
                                     paintedWidth = frame.width;
                                     paintViews(frame);
                                 },
                                 target_));
    EXPECT_EQ(screen_->overlayUploadCount(), 2u);
    EXPECT_EQ(paintedWidth, 100);
    // Stretched over the 200 x 400 target, the banner lies where it did.
    const Pixel banner = capturedPixel(shown(), 100, 360);
    EXPECT_GT(banner[2], 150) << describe(banner);
}

TEST_F(GLLayerScreenTest, NothingIsShownBeforeTheFirstPresentOrWithoutAContext)
{
    EXPECT_FALSE(screen_->showOverlay({1}, paint_, target_));
    EXPECT_EQ(paints_, 0);
    drawGameFrame();
    ASSERT_TRUE(GLContext::setCurrent(nullptr));
    EXPECT_FALSE(present({1}));
    EXPECT_FALSE(screen_->hasFrame());
    ASSERT_TRUE(GLContext::setCurrent(context_));
    EXPECT_TRUE(present({1}));
    EXPECT_TRUE(screen_->hasFrame());
}

} // namespace
