/*
 * Lets script image pickers be dropped while they show, under both the real and the fixed-step run
 * clock, and checks that each still hears its choice or cancel and is collected afterwards. SetUp
 * writes a 4 by 2 blue PNG into a private pictures folder and puts the fixture's view under a
 * window's root controller, so that a picker has something to be presented from. It also defines
 * pick(), which makes a picker, asks for a picture and keeps only a WeakRef to it in gone.
 * TearDown drops the view, controller and window before it clears the folder override.
 */
#include "support/DroppedElementsFixture.h"

#include "canvas/CanvasTestSupport.h"
#include "platform/system/Device.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::ImagePickerController;

class QZBindingImagePickerDroppedTest : public DroppedElementsFixture {
protected:
    void SetUp() override
    {
        DroppedElementsFixture::SetUp();
        pictures_ = resourceDir_ + "/Pictures";
        std::filesystem::create_directories(pictures_);
        // Pickers look for pictures in this folder, not in the user's own.
        ImagePickerController::setPicturesFolderForTesting(pictures_);
        platform::Device::current().setUserInterfaceIdiom(platform::Device::Idiom::Phone);
        const std::vector<uint8_t> png = canvastest::pngBytes(4, 2, {0, 0, 255, 255});
        std::ofstream(pictures_ + "/a.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                      static_cast<std::streamsize>(png.size()));
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
        root_ = std::make_shared<platform::ViewController>();
        root_->setView(view_);
        window_->setRootViewController(root_);
        // The callback runs gc() before it records anything, so a collection happens while the
        // picker is still delivering.
        eval("var calls = []; var gone = [];"
             "function pick() {"
             "  var p = new Quazel.ImagePicker();"
             "  p.getPicture(function (error, image) {"
             "    gc(); calls.push(String(error) + (image ? ':' + image.width + 'x' + image.height : ''));"
             "  });"
             "  gone.push(new WeakRef(p));"
             "}");
    }

    void TearDown() override
    {
        destroyView();
        root_.reset();
        window_.reset();
        ImagePickerController::setPicturesFolderForTesting(std::nullopt);
        DroppedElementsFixture::TearDown();
    }

    // Returns the picker waiting for a choice, or null when none came before runUntil stopped.
    ImagePickerController* waitForPicker()
    {
        runUntil([] { return ImagePickerController::waitingPicker() != nullptr; });
        return ImagePickerController::waitingPicker();
    }

    std::string pictures_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
};

// A picker dropped while it shows stays protected until it closes: it
// hears the choice (a 4 by 2 picture, 2 by 1 points on the scale-2 screen),
// then the cancel of the next one, with the collector forced meanwhile, and
// goes after each.
TEST_P(QZBindingImagePickerDroppedTest, DroppedPickersHearTheChoiceAndGoAfterIt)
{
    eval("pick();");
    collectLazily();
    ImagePickerController* shown = waitForPicker();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->pickFile(pictures_ + "/a.png"));
    // The picker must both report and leave the root before the next pick, so that the second pick
    // waits for a fresh picker.
    ASSERT_TRUE(runUntil([this] { return evalNumber("calls.length") >= 1 && !root_->presentedViewController(); }));

    eval("pick();");
    collectLazily();
    shown = waitForPicker();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->cancel());
    ASSERT_TRUE(runUntil([this] { return evalNumber("calls.length") >= 2 && !root_->presentedViewController(); }));
    runRefreshes(3);
    // The 4 by 2 picture comes as 2x1 on the scale-2 screen with no error; the cancel comes as the
    // error text with no image.
    EXPECT_EQ(eval("calls.join('|')"), "undefined:2x1|User cancelled");
    EXPECT_TRUE(allCollected("gone"));
}

INSTANTIATE_TEST_SUITE_P(Clocks, QZBindingImagePickerDroppedTest, ::testing::Values(RunClock::Real, RunClock::FixedStep),
                         runClockName);

} // namespace
