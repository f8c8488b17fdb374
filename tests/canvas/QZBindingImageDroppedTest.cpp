#include "canvas/CanvasTestSupport.h"
#include "canvas/QZBindingCanvas.h"
#include "support/DroppedElementsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QZBindingImageDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        DroppedElementsFixture::SetUp();
        const std::vector<uint8_t> png = canvastest::pngBytes(3, 2, {255, 0, 0, 255});
        writeResource("App/img/a.png", std::string(png.begin(), png.end()));
        std::string encoded(png.size() * 4 / 3 + 8, '\0');
        const int64_t written = QZBindingCanvas::base64Encode(png.data(), png.size(), encoded.data(), encoded.size());
        encoded.resize(written > 0 ? static_cast<size_t>(written) : 0);
        dataUri_ = "data:image/png;base64," + encoded;
    }

    std::string dataUri_;
};

// Images dropped while they load (files of the application folder, data
// and undecodable data on the background queue) stay protected until their
// load is over: they hear it, with the collector forced meanwhile, and go
// after it.
TEST_P(QZBindingImageDroppedTest, DroppedImagesHearTheirLoadsAndGoAfterThem)
{
    eval("var heard = 0; var gone = [];"
         "function image(src) {"
         "  var i = new Quazel.Image();"
         "  i.addEventListener('load', function (e) { heard++; gc(); });"
         "  i.onerror = function (e) { heard++; gc(); };"
         "  i.src = src;"
         "  gone.push(new WeakRef(i));"
         "}"
         "(function () {"
         "  for (var i = 0; i < 4; ++i) image('img/a.png');"
         "  for (var i = 0; i < 4; ++i) image('" + dataUri_ + "');"
         "  for (var i = 0; i < 2; ++i) image('data:image/png;base64,bm90IGFuIGltYWdl');"
         "})();");
    collectLazily();
    ASSERT_TRUE(runUntil([this] { return evalNumber("heard") >= 10; }));
    runRefreshes(3);
    EXPECT_EQ(evalNumber("heard"), 10);
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingImageDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
