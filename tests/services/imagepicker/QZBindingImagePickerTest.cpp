/*
 * Drives Quazel.ImagePicker from script against a simulated picker controller. It checks which
 * sources are available, the size limits taken from the screen scale and the texture limit, the
 * reduced image that is delivered, cancels, the refusal of a second request, requests made inside
 * the callback, the popover on a pad, and that protection stays balanced. SetUp sets up a 320 by
 * 568 phone screen at scale 1, places the view under a window's root controller, and defines
 * record, which logs the argument count, the error and the image size and keeps the image and
 * this. picker() finds the native binding behind a script value, and settle() lets presentations
 * and dismissals finish.
 */
#include "support/ScriptViewFixture.h"

#include "canvas/texture/QZTexture.h"
#include "host/QZBindingBase.h"
#include "platform/media/PngCodec.h"
#include "platform/runloop/Clock.h"
#include "platform/runloop/RunLoop.h"
#include "platform/system/Device.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "services/imagepicker/QZBindingImagePicker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::ImagePickerController;

class QZBindingImagePickerTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        pictures_ = resourceDir_ + "/Pictures";
        std::filesystem::create_directories(pictures_);
        ImagePickerController::setPicturesFolderForTesting(pictures_);
        // At scale 1, script sizes equal texture sizes unless a test sets the screen again.
        platform::Screen::main().configure(320, 568, 1);
        platform::Device::current().setUserInterfaceIdiom(platform::Device::Idiom::Phone);
        makeView();
        window_ = std::make_shared<platform::Window>(platform::Rect{0, 0, 320, 568});
        root_ = std::make_shared<platform::ViewController>();
        root_->setView(view_);
        window_->setRootViewController(root_);
        eval("var calls = [];"
             "function record(error, image) {"
             "  calls.push(arguments.length + ':' + String(error) + (image ? ':' + image.width + 'x' + image.height : ''));"
             "  window.lastImage = image; window.lastThis = this;"
             "}"
             "var window = this;");
    }

    void TearDown() override
    {
        destroyView();
        root_.reset();
        window_.reset();
        ImagePickerController::setPicturesFolderForTesting(std::nullopt);
        // Put back the phone idiom, since the popover test switches to the pad.
        platform::Device::current().setUserInterfaceIdiom(platform::Device::Idiom::Phone);
        ScriptViewFixture::TearDown();
    }

    // A PNG whose left half is red and right half blue.
    std::string writePicture(const std::string& name, int width, int height)
    {
        // The size is computed in size_t; 3000 by 2000 needs 24,000,000 bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                // For width 4, columns 0 and 1 are red and columns 2 and 3 blue; for an odd width
                // the middle column is blue.
                const bool left = x < width / 2;
                p[0] = left ? 255 : 0;
                p[1] = 0;
                p[2] = left ? 0 : 255;
                p[3] = 255;
            }
        }
        const std::string path = pictures_ + "/" + name;
        EXPECT_TRUE(platform::PngCodec::writeFile(path, rgba.data(), width, height));
        return path;
    }

    // Lets animated presentations finish.
    void settle()
    {
        // Move the clock past the animation, then run the loop for 0.02 s with a predicate that
        // never holds, so the loop uses the whole time.
        platform::Clock::advance(0.35);
        platform::RunLoop::main().runUntil([] { return false; }, 0.02);
    }

    QZBindingImagePicker* picker(const std::string& expression)
    {
        JSValueRef value = view_->evaluateScript(expression, std::string("test.js"));
        // Null when the value is no image picker binding.
        return QZBindingBase::fromValueAs<QZBindingImagePicker>(context(), value);
    }

    std::string pictures_;
    std::shared_ptr<platform::Window> window_;
    std::shared_ptr<platform::ViewController> root_;
};

TEST_F(QZBindingImagePickerTest, SourceAvailability)
{
    eval("var p = new Quazel.ImagePicker();");
    // An empty pictures folder is an empty collection.
    EXPECT_EQ(eval("['PhotoLibrary', 'SavedPhotosAlbum', 'Camera', 'Scanner'].map(function (s) {"
                   "  return p.isSourceTypeAvailable(s); }).join()"),
              "false,false,false,false");
    writePicture("a.png", 4, 4);
    // Only the library and the saved album have a picture to offer; the camera and the scanner
    // never do, and names are matched by case, so 'photolibrary' is false.
    EXPECT_EQ(eval("['PhotoLibrary', 'SavedPhotosAlbum', 'Camera', 'Scanner', 'photolibrary'].map(function (s) {"
                   "  return p.isSourceTypeAvailable(s); }).join()"),
              "true,true,false,false,false");
    // Called without a source, the method returns undefined rather than false.
    EXPECT_EQ(eval("String(p.isSourceTypeAvailable())"), "undefined");

    // An unavailable source answers at once, with this as the picker.
    eval("p.getPicture(record, {sourceType: 'Camera'}); p.getPicture(record, {sourceType: 'Fax'});");
    EXPECT_EQ(eval("calls.join('|')"),
              "1:sourceType `Camera` is not available on this device or the source collection is empty.|"
              "1:sourceType `Fax` is not available on this device or the source collection is empty.");
    EXPECT_TRUE(evalBool("lastThis === p"));
    EXPECT_FALSE(picker("p")->isShowing());
    // Nothing was shown, so nothing is released.
    EXPECT_FALSE(logged("picker released"));
    // Nothing without arguments, or without a function.
    eval("p.getPicture(); p.getPicture(42);");
    EXPECT_FALSE(picker("p")->isShowing());
    // Still two entries: the calls without a function recorded nothing.
    EXPECT_EQ(evalNumber("calls.length"), 2);
}

TEST_F(QZBindingImagePickerTest, SizeLimitsFollowTheScreenScale)
{
    platform::Screen::main().configure(320, 568, 2);
    writePicture("a.png", 4, 4);
    // The texture limit in pixels; on the scale-2 screen the script limit is half of it.
    const float glLimit = static_cast<float>(QZTexture::maxTextureSize());
    ASSERT_GT(glLimit, 0);
    struct Case {
        const char* options;
        float jsWidth, jsHeight;
    };
    // Absent limits, non-numeric limits and limits above the texture limit all fall back to
    // glLimit/2; 100 by 50 is kept and doubles to a 200 by 100 texture limit.
    for (const Case& c : {Case{"undefined", glLimit / 2, glLimit / 2}, Case{"{maxWidth: 1e9}", glLimit / 2, glLimit / 2},
                          Case{"{maxWidth: 100, maxHeight: 50}", 100, 50}, Case{"{maxHeight: 'x'}", glLimit / 2, glLimit / 2}}) {
        eval(std::string("var p = new Quazel.ImagePicker(); p.getPicture(record, ") + c.options + ");");
        QZBindingImagePicker* binding = picker("p");
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->maxJsWidth(), c.jsWidth) << c.options;
        EXPECT_EQ(binding->maxJsHeight(), c.jsHeight) << c.options;
        EXPECT_EQ(binding->maxTexWidth(), c.jsWidth * 2) << c.options;
        EXPECT_EQ(binding->maxTexHeight(), c.jsHeight * 2) << c.options;
        settle();
        ASSERT_NE(ImagePickerController::waitingPicker(), nullptr);
        // Each shown picker is cancelled, so that the next getPicture is not refused as a second
        // request.
        ASSERT_TRUE(ImagePickerController::waitingPicker()->cancel());
        settle();
    }
}

TEST_F(QZBindingImagePickerTest, ALargePictureIsReducedAndDrawnOnACanvas)
{
    const std::string path = writePicture("big.png", 3000, 2000);
    // At scale 1, 3000 by 2000 within 1024 by 1024 is bounded by its width: 2000 * 1024 / 3000 =
    // 682.67, reported as 683.
    eval("var p = new Quazel.ImagePicker(); p.getPicture(record, {maxWidth: 1024, maxHeight: 1024});");
    QZBindingImagePicker* binding = picker("p");
    ASSERT_TRUE(binding->isShowing());
    // On a phone the type is 0, and the picker is presented from the root rather than in a
    // popover.
    EXPECT_EQ(binding->pickerType(), 0);
    EXPECT_EQ(root_->presentedViewController(), binding->picker());
    settle();
    ImagePickerController* shown = ImagePickerController::waitingPicker();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->sourceType(), ImagePickerController::SourceType::PhotoLibrary);
    ASSERT_TRUE(shown->pickFile(path));
    EXPECT_EQ(eval("calls.join('|')"), "2:undefined:1024x683");
    EXPECT_TRUE(evalBool("lastImage instanceof Object && lastImage.complete !== false"));
    // src names the file that was picked, not the reduced image.
    EXPECT_EQ(eval("lastImage.src"), "file://" + path);
    EXPECT_TRUE(logged("picker released"));
    // A phone has no popover to release.
    EXPECT_FALSE(logged("popup released"));
    EXPECT_FALSE(binding->isShowing());
    settle();
    EXPECT_EQ(root_->presentedViewController(), nullptr);

    // The canvas has the reduced size. x 100 lies in the red half, x 900 in the blue half, and the
    // far corner 1023,682 is blue, so the image fills the whole canvas.
    eval("var c = new Quazel.Canvas(); c.width = 1024; c.height = 683; var ctx = c.getContext('2d');"
         "ctx.drawImage(lastImage, 0, 0);"
         "var left = ctx.getImageData(100, 300, 1, 1).data, right = ctx.getImageData(900, 300, 1, 1).data,"
         "    edge = ctx.getImageData(1023, 682, 1, 1).data;");
    EXPECT_EQ(eval("Array.prototype.join.call(left)"), "255,0,0,255");
    EXPECT_EQ(eval("Array.prototype.join.call(right)"), "0,0,255,255");
    EXPECT_EQ(eval("Array.prototype.join.call(edge)"), "0,0,255,255");
}

TEST_F(QZBindingImagePickerTest, CancelAndASecondRequestWhileShowing)
{
    writePicture("a.png", 4, 4);
    // The second getPicture comes while the first is showing. It is refused with a log, and its
    // function is never called.
    eval("var p = new Quazel.ImagePicker(); p.getPicture(record);"
         "p.getPicture(function () { calls.push('second'); });");
    EXPECT_TRUE(logged("ImagePicker: a picture is being chosen already; the new request is refused"));
    settle();
    ASSERT_NE(ImagePickerController::waitingPicker(), nullptr);
    ASSERT_TRUE(ImagePickerController::waitingPicker()->cancel());
    EXPECT_EQ(eval("calls.join('|')"), "1:User cancelled");
    // Only the first picker existed, so it is released exactly once.
    EXPECT_EQ(loggedCount("picker released"), 1u);
    EXPECT_FALSE(logged("popup released"));
    // A new request may follow once the picker has gone.
    settle();
    eval("p.getPicture(record);");
    EXPECT_TRUE(picker("p")->isShowing());
}

// The picker is closed before its callback runs: a request made there is
// served like any other, shown once the last picker has gone.
TEST_F(QZBindingImagePickerTest, ARequestMadeInsideTheCallbackIsServed)
{
    const std::string path = writePicture("a.png", 4, 4);
    eval("var p = new Quazel.ImagePicker();"
         "function retry(error, image) { record.apply(this, arguments); if (error) p.getPicture(retry); }"
         // An unavailable source answers at once; the retry from there shows.
         "p.getPicture(retry, {sourceType: 'Camera'});");
    QZBindingImagePicker* binding = picker("p");
    // The Camera error is answered at once and retry asks again, so a picker is already showing
    // when getPicture returns.
    ASSERT_TRUE(binding->isShowing());
    EXPECT_EQ(root_->presentedViewController(), binding->picker());
    settle();
    ASSERT_NE(ImagePickerController::waitingPicker(), nullptr);
    ASSERT_TRUE(ImagePickerController::waitingPicker()->cancel());
    EXPECT_EQ(eval("calls.join('|')"),
              "1:sourceType `Camera` is not available on this device or the source collection is empty.|"
              "1:User cancelled");
    // A request made from inside the callback is not treated as a refused second request.
    EXPECT_FALSE(logged("ImagePicker: a picture is being chosen already; the new request is refused"));
    // The retry after the cancel waits for the cancelled picker to go.
    ASSERT_TRUE(binding->isShowing());
    const auto retried = binding->picker();
    // The retried picker is not presented yet, because the cancelled one is still leaving. A
    // collection in between checks that the pending picker is kept.
    EXPECT_NE(root_->presentedViewController(), retried);
    collectGarbage();
    settle();
    EXPECT_EQ(root_->presentedViewController(), retried);
    settle();
    ASSERT_NE(ImagePickerController::waitingPicker(), nullptr);
    ASSERT_TRUE(ImagePickerController::waitingPicker()->pickFile(path));
    EXPECT_EQ(eval("calls[2]"), "2:undefined:4x4");
    EXPECT_TRUE(evalBool("lastThis === p"));
    EXPECT_FALSE(binding->isShowing());
    // One release for the cancelled picker and one for the picker that was chosen from.
    EXPECT_EQ(loggedCount("picker released"), 2u);
    settle();
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    collectGarbage();
}

TEST_F(QZBindingImagePickerTest, OnAPadTheLibraryShowsInAPopover)
{
    platform::Device::current().setUserInterfaceIdiom(platform::Device::Idiom::Pad);
    writePicture("a.png", 4, 4);
    eval("var p = new Quazel.ImagePicker();"
         "p.getPicture(record, {popupX: 100, popupY: 50, popupWidth: 20, popupHeight: 10});");
    QZBindingImagePicker* binding = picker("p");
    ASSERT_TRUE(binding->isShowing());
    EXPECT_EQ(binding->pickerType(), 1);
    ASSERT_NE(binding->popover(), nullptr);
    EXPECT_TRUE(binding->popover()->isPopoverVisible());
    EXPECT_EQ(root_->presentedViewController(), nullptr);
    EXPECT_EQ(binding->popover()->contentFrame().y, 60);
    // Tapping outside: closed without a call back.
    binding->popover()->dismissByUser();
    // A dismissal by the user calls nothing back but still releases both picker and popover.
    EXPECT_EQ(evalNumber("calls.length"), 0);
    EXPECT_EQ(loggedCount("picker released"), 1u);
    EXPECT_EQ(loggedCount("popup released"), 1u);
    EXPECT_FALSE(binding->isShowing());

    // Cancelling inside the popover reports and closes both.
    eval("p.getPicture(record);");
    // In a popover the picker is waiting at once, with no settle before.
    ASSERT_NE(ImagePickerController::waitingPicker(), nullptr);
    ASSERT_TRUE(ImagePickerController::waitingPicker()->cancel());
    EXPECT_EQ(eval("calls.join('|')"), "1:User cancelled");
    EXPECT_EQ(loggedCount("popup released"), 2u);
    // The camera is never in a popover: there is none to show.
    eval("p.getPicture(record, {sourceType: 'Camera'});");
    // The camera is unavailable, so the request is answered at once and nothing shows.
    EXPECT_FALSE(binding->isShowing());
}

TEST_F(QZBindingImagePickerTest, ProtectionIsBalanced)
{
    const std::string path = writePicture("a.png", 4, 4);
    // One function serves an unavailable request and then a shown one: the
    // first must not take away the protection the second relies on; the
    // picker lives on while it shows although the script dropped it.
    eval("(function () {"
         "  var shared = function (error, image) { calls.push(String(error) + (image ? ':' + image.width : '')); };"
         "  var a = new Quazel.ImagePicker(); a.getPicture(shared, {sourceType: 'Camera'});"
         "  new Quazel.ImagePicker().getPicture(shared);"
         "})();");
    // Two collections while the script holds neither picker: the one showing must survive them.
    collectGarbage();
    collectGarbage();
    settle();
    ASSERT_NE(ImagePickerController::waitingPicker(), nullptr);
    ASSERT_TRUE(ImagePickerController::waitingPicker()->pickFile(path));
    // The unavailable request hears the error, and the request that showed hears width 4.
    EXPECT_EQ(eval("calls.join('|')"),
              "sourceType `Camera` is not available on this device or the source collection is empty.|undefined:4");
    collectGarbage();
}

} // namespace
