/*
 * Drives the script-visible Quazel.Image binding through a live view and checks when it fires its
 * load and error events, what it reports for src, width, height and complete, and which texture it
 * ends up holding. Sources cover application files, data URIs, remote URLs served by a local test
 * server, a texture handed in from native code, and paths or links that lead outside the
 * application folder. Each test builds a view, installs recorder handlers, sets src and turns the
 * main run loop until enough events arrive. Events and log lines are then compared with exact
 * texts.
 */
#include "canvas/QZBindingImage.h"

#include "canvas/CanvasTestSupport.h"
#include "canvas/QZBindingCanvas.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureLoader.h"
#include "host/QZJSString.h"
#include "support/ScriptViewFixture.h"
#include "support/TestHttpServer.h"

#include "platform/net/HttpFetch.h"
#include "platform/Log.h"
#include "platform/runloop/RunLoop.h"
#include "platform/runloop/RunLoopTimer.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Returns the encoded PNG bytes as a std::string, so they can go to writeResource or a test
// server's response body unchanged.
std::string pngText(int width, int height, canvastest::Pixel color)
{
    const std::vector<uint8_t> bytes = canvastest::pngBytes(width, height, color);
    return std::string(bytes.begin(), bytes.end());
}

// Builds a base64 PNG data URI from raw bytes. The base64 text is 4 * ceil(n / 3) characters long,
// so n * 4 / 3 + 8 always leaves room. For example, 10 bytes encode to 16 characters, and the
// buffer holds 21.
std::string dataUri(const std::string& bytes)
{
    std::string encoded(bytes.size() * 4 / 3 + 8, '\0');
    const int64_t written = QZBindingCanvas::base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                          encoded.data(), encoded.size());
    // A result of zero or less from the encoder leaves an empty payload, and the URI is then just
    // the prefix.
    encoded.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return "data:image/png;base64," + encoded;
}

// Records the events of image `name` into `events`, as "<type>" entries,
// with what the image showed when its handler ran.
std::string recorderScript(const std::string& name)
{
    // `events || []` reuses an array that already exists, so several recorders built in one eval
    // push into one shared list in firing order. Each entry is "load" or "error", then whether
    // e.target is the image, then complete at that moment, for example "load:true:true".
    return "var events = events || [];"
           "var " + name + " = new Quazel.Image();" +
           name + ".onload = function (e) { events.push('load:' + (e.target === this) + ':' + this.complete); };" +
           name + ".onerror = function (e) { events.push('error:' + (e.target === this) + ':' + this.complete); };";
}

// A single script view per test. `image` reaches the native binding behind a script expression,
// and the run helpers turn the real main loop.
class QZBindingImageTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        writeResource("App/img/a.png", pngText(3, 2, {255, 0, 0, 255}));
    }

    // The remote failure test lowers the loader's remote time-out, which is process-wide, so it is
    // put back to the fetch default here. That happens after the view is gone, so no fetch still
    // running sees the change.
    void TearDown() override
    {
        // The view waits for its background queue: fetches end first.
        destroyView();
        QZTextureLoader::setRemoteTimeout(platform::HttpFetch::kDefaultTimeoutSeconds);
        ScriptViewFixture::TearDown();
    }

    // Null when the expression does not yield an image binding, which is why some tests ASSERT_NE
    // on it before use.
    QZBindingImage* image(const std::string& expression)
    {
        return bindingOf<QZBindingImage>(expression);
    }

    // Real time; a timer keeps the loop turning so the predicate is asked.
    bool runUntil(const std::function<bool()>& done, double seconds = 10.0)
    {
        // A repeating 10 ms no-op timer. Without it the loop could sleep with nothing to wake it,
        // and `done` would not be polled until the time limit.
        auto turn = platform::RunLoopTimer::schedule(0.01, true, [] {});
        const bool reached = platform::RunLoop::main().runUntil(done, seconds);
        turn->invalidate();
        return reached;
    }
    // Turns the loop for the full time, because the predicate never becomes true. It is used to
    // prove that nothing more happens.
    void runFor(double seconds)
    {
        runUntil([] { return false; }, seconds);
    }
    // Compares with >=, so extra events do not make the wait fail. Tests check the exact list
    // through events() afterwards.
    bool waitForEvents(size_t count)
    {
        return runUntil([&] { return evalNumber("events.length") >= static_cast<double>(count); });
    }
    std::string events() { return eval("events.join()"); }
    // The absolute path the loader reports for an application file; both texture paths and log
    // lines are matched against it.
    std::string fullPath(const std::string& relative) const { return resourceDir_ + "/App/" + relative; }
};

TEST_F(QZBindingImageTest, ANewImageIsEmpty)
{
    makeView();
    // The constructor argument is not taken as a source: src stays empty and no load begins.
    eval("var img = new Quazel.Image('img/a.png');");
    EXPECT_EQ(eval("[JSON.stringify(img.src), img.width, img.height, img.complete, img.nodeName, typeof img.onload,"
                   " typeof img.onerror].join()"),
              "\"\",0,0,false,IMG,undefined,undefined");
    // Assigning nodeName, width or complete from script leaves each value unchanged.
    EXPECT_EQ(eval("img.nodeName = 'DIV'; img.width = 5; img.complete = true; [img.nodeName, img.width, img.complete]"
                   ".join()"),
              "IMG,0,false");
    ASSERT_NE(image("img"), nullptr);
    EXPECT_EQ(image("img")->texture(), nullptr);
    runFor(0.05);
    // Confirms that the constructor argument really started no lazy load, even after the loop has
    // had time to run.
    EXPECT_FALSE(logged("Loading Image (lazy): img/a.png"));
}

TEST_F(QZBindingImageTest, ALocalFileIsCompleteAtOnceAndLoadsAfterTheScriptReturns)
{
    makeView();
    eval(recorderScript("img"));
    eval("var order = []; img.addEventListener('load', function (e) { order.push('listener:' + e.type); });"
         "img.onload = (function (previous) { return function (e) { order.push('onload'); previous.call(this, e); };"
         "})(img.onload);");
    // An application file makes complete true and src readable straight away, yet no event fires
    // while the setting script is still running.
    EXPECT_EQ(eval("img.src = 'img/a.png'; [img.complete, events.length, img.src].join()"), "true,0,img/a.png");
    EXPECT_TRUE(logged("Loading Image (lazy): img/a.png")) << logText();
    ASSERT_TRUE(image("img")->isLoading());
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "load:true:true");
    // The listener added with addEventListener runs before the wrapped onload, and both see e.type
    // "load".
    EXPECT_EQ(eval("order.join()"), "listener:load,onload");
    EXPECT_FALSE(image("img")->isLoading());
    EXPECT_EQ(eval("[img.width, img.height].join()"), "3,2");

    // The check goes through the QZDrawable base, so the texture is the one drawing code will see.
    QZDrawable* drawable = image("img");
    ASSERT_NE(drawable->texture(), nullptr);
    EXPECT_EQ(drawable->texture()->fullPath(), fullPath("img/a.png"));
    EXPECT_NE(drawable->texture()->textureId(), 0u);
    // The file exists, so no not-found line appears even after the texture is made.
    EXPECT_FALSE(logged("Error Loading image " + fullPath("img/a.png") + " - not found."));
}

TEST_F(QZBindingImageTest, AMissingLocalFileStillLoadsAndShowsItsAbsenceAtUse)
{
    makeView();
    eval(recorderScript("img") + "img.src = 'img/missing.png';");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "load:true:true");
    // A missing file still fires load. The not-found error is logged only once the image is used:
    // reading width below triggers it, and width reads 0.
    EXPECT_FALSE(logged("Error Loading image " + fullPath("img/missing.png") + " - not found."));
    EXPECT_EQ(eval("[img.width, img.height, img.complete].join()"), "0,0,true");
    EXPECT_TRUE(logged("Error Loading image " + fullPath("img/missing.png") + " - not found.")) << logText();
}

TEST_F(QZBindingImageTest, ImagesOfOneSourceShareOneTexture)
{
    makeView();
    eval(recorderScript("a") + recorderScript("b") + "a.src = 'img/a.png'; b.src = 'img/a.png';");
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events(), "load:true:true,load:true:true");
    ASSERT_NE(image("a")->texture(), nullptr);
    // Two images with the same source compare equal as shared texture pointers, so the file is
    // loaded once.
    EXPECT_EQ(image("a")->texture(), image("b")->texture());
}

TEST_F(QZBindingImageTest, TheSameSourceAgainStartsNothingAndEmptyingFiresNothing)
{
    makeView();
    eval(recorderScript("img") + "img.src = 'img/a.png';");
    ASSERT_TRUE(waitForEvents(1));
    clearLog();
    // Setting the current source again logs no lazy load and adds no event.
    eval("img.src = 'img/a.png';");
    runFor(0.1);
    EXPECT_EQ(events(), "load:true:true");
    EXPECT_FALSE(logged("Loading Image (lazy): img/a.png"));

    // Both '' and null clear the image: src reads "", sizes read 0, complete reads false and the
    // texture is dropped, all with no event.
    for (const char* empty : {"''", "null"}) {
        SCOPED_TRACE(empty);
        eval("img.src = 'img/a.png';");
        ASSERT_TRUE(image("img")->texture());
        eval(std::string("img.src = ") + empty + ";");
        EXPECT_EQ(eval("[JSON.stringify(img.src), img.width, img.height, img.complete].join()"), "\"\",0,0,false");
        EXPECT_EQ(image("img")->texture(), nullptr);
        runFor(0.1);
        EXPECT_EQ(events(), "load:true:true");
        // Empty again, a source loads again.
        eval("img.src = 'img/a.png';");
        ASSERT_TRUE(waitForEvents(2));
        EXPECT_EQ(evalNumber("events.length"), 2);
        // Cuts the list back to its first entry, so the next pass again expects exactly two.
        eval("events.length = 1;");
    }
}

TEST_F(QZBindingImageTest, AnyValueIsTakenAsText)
{
    // The number 42 becomes the source text "42", which names this resource. Its 1x1 size proves
    // the load went through.
    writeResource("App/42", pngText(1, 1, {0, 0, 0, 255}));
    makeView();
    eval(recorderScript("img") + "img.src = 42;");
    EXPECT_EQ(eval("typeof img.src + ':' + img.src"), "string:42");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(eval("img.width"), "1");
    // A value whose conversion throws names nothing: the exception reaches
    // the script and the source stays.
    EXPECT_EQ(eval("try { img.src = { toString: function () { throw new Error('no'); } }; } catch (e) { img.src + e.message }"),
              "42no");
}

// One screen scale with the expected image size in points. name labels the generated test.
struct RetinaCase {
    const char* name;
    float screenScale;
    int width;
    int height;
};

// Makes failure messages print the case name instead of raw bytes. It is marked maybe_unused
// because only the test framework calls it.
[[maybe_unused]] void PrintTo(const RetinaCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZBindingImageRetinaTest : public QZBindingImageTest, public testing::WithParamInterface<RetinaCase> {};

TEST_P(QZBindingImageRetinaTest, SizesAreInPoints)
{
    const RetinaCase& c = GetParam();
    platform::Screen::main().configure(320, 568, c.screenScale);
    writeResource("App/img/b.png", pngText(4, 2, {0, 255, 0, 255}));
    writeResource("App/img/b@2x.png", pngText(8, 6, {0, 0, 255, 255}));
    makeView();
    eval(recorderScript("img") + "img.src = 'img/b.png';");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(eval("[img.width, img.height].join()"), std::to_string(c.width) + "," + std::to_string(c.height));
}

INSTANTIATE_TEST_SUITE_P(Scales, QZBindingImageRetinaTest,
                         testing::Values(RetinaCase{"Scale2TakesTheSibling", 2, 4, 3},
                                         RetinaCase{"Scale1IgnoresIt", 1, 4, 2},
                                         RetinaCase{"Scale3IgnoresIt", 3, 4, 2}),
                         [](const testing::TestParamInfo<RetinaCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingImageTest, DataUrisLoadOnTheBackgroundQueue)
{
    makeView();
    const std::string good = dataUri(pngText(5, 4, {9, 9, 9, 255}));
    eval(recorderScript("good") + recorderScript("bad"));
    // A data URI leaves complete false while it decodes on the background queue, and no event
    // fires yet.
    EXPECT_EQ(eval("good.src = '" + good + "'; [good.complete, events.length].join()"), "false,0");
    EXPECT_TRUE(logged("Loading Image from Data URI"));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "load:true:true");
    EXPECT_EQ(eval("[good.width, good.height].join()"), "5,4");

    eval("bad.src = 'data:image/png;base64,bm90IGFuIGltYWdl';");
    ASSERT_TRUE(waitForEvents(2));
    // The undecodable URI fires error with complete false, after the good image's load.
    EXPECT_EQ(events(), "load:true:true,error:true:false");
    EXPECT_EQ(eval("bad.width"), "0");
    // The error line may arrive after the event has been delivered, so the test waits for it
    // instead of checking once.
    EXPECT_TRUE(runUntil([&] { return logged("Error Loading image from Data URI."); }));
}

// ---- Remote sources ------------------------------------------------------------------

class QZBindingImageRemoteTest : public QZBindingImageTest {
protected:
    void SetUp() override
    {
        QZBindingImageTest::SetUp();
        // A straight-alpha PNG with alpha 128, used to check premultiplication after upload.
        png_ = pngText(3, 2, {255, 128, 0, 128});
        server_ = std::make_unique<TestHttpServer>();
        server_->handle("/a.png", [this](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.headers = {{"Content-Type", "image/png"}};
            response.body = png_;
        });
        // Same image with a 0.4 s delay. Tests use it to keep a load pending while they act on the
        // image.
        server_->handle("/late.png", [this](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.headers = {{"Content-Type", "image/png"}};
            response.body = png_;
            response.delaySeconds = 0.4;
        });
        server_->handle("/never.png", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            // Longer than any test: only the fetch's time-out (or the
            // server stopping) ends it.
            response.delaySeconds = 600;
        });
        // Sent without an image content type and with a body that is not a PNG, so it fails as
        // "not an image".
        server_->handle("/text", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.body = "not an image";
        });
    }
    void TearDown() override
    {
        // Stopping the server first ends any fetch still waiting on it.
        server_.reset();
        QZBindingImageTest::TearDown();
    }

    std::string png_;
    std::unique_ptr<TestHttpServer> server_;
};

TEST_F(QZBindingImageRemoteTest, AServedPngFiresLoadAfterItsUpload)
{
    makeView();
    const std::string url = server_->url("/a.png");
    eval(recorderScript("img"));
    EXPECT_EQ(eval("img.src = '" + url + "'; [img.complete, img.width, events.length].join()"), "false,0,0");
    EXPECT_TRUE(logged("Loading Image from URL: " + url)) << logText();
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "load:true:true");
    EXPECT_EQ(eval("[img.src, img.width, img.height].join()"), url + ",3,2");
    EXPECT_EQ(server_->requestCount("/a.png"), 1u);
    std::shared_ptr<QZTexture> texture = image("img")->texture();
    ASSERT_NE(texture, nullptr);
    // Straight 255, 128, 0, 128 in the file, premultiplied in the texture.
    const std::vector<uint8_t> pixels = texture->pixels();
    // 3 x 2 pixels times 4 bytes = 24.
    ASSERT_EQ(pixels.size(), 3u * 2u * 4u);
    // The red channel stays 128 and green drops from 128 to 65, which shows the colour has been
    // scaled by the alpha.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{128, 65, 0, 128}));
}

struct FailureCase {
    const char* name;
    const char* path;
};

[[maybe_unused]] void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// The three failure paths: HTTP not found, an undecodable body, and a fetch that never answers.
class QZBindingImageFailureTest : public QZBindingImageRemoteTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(QZBindingImageFailureTest, AFetchThatFailsFiresError)
{
    // A fetch that never ends is cut off by the time-out.
    QZTextureLoader::setRemoteTimeout(0.3);
    // The time-out has to be set before the view exists, so the fetch picks up 0.3 s rather than
    // the default.
    makeView();
    const std::string url = server_->url(GetParam().path);
    eval(recorderScript("img") + "img.src = '" + url + "';");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "error:true:false");
    EXPECT_EQ(eval("[img.src, img.width, img.height, img.complete].join()"), url + ",0,0,false");
    // After a failure, src keeps the failed URL and sizes read 0. The error log line may come
    // after the event, so the test waits for it.
    EXPECT_TRUE(runUntil([&] { return logged("Error Loading image from URL: " + url); })) << logText();

    // The image is not stuck: another source loads.
    eval("img.src = '" + server_->url("/a.png") + "';");
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events(), "error:true:false,load:true:true");
}

INSTANTIATE_TEST_SUITE_P(Failures, QZBindingImageFailureTest,
                         testing::Values(FailureCase{"NotFound", "/missing.png"}, FailureCase{"NotAnImage", "/text"},
                                         FailureCase{"NeverAnswers", "/never.png"}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(QZBindingImageRemoteTest, AnUnreachableHostFiresError)
{
    makeView();
    // A port from closedPort on the loopback address. The test expects the connection to fail and
    // fire error.
    const std::string url = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/a.png";
    eval(recorderScript("img") + "img.src = '" + url + "';");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "error:true:false");
}

// Whatever the password of a source holds, the lines about it show none of
// it.
TEST_F(QZBindingImageRemoteTest, LinesAboutASourceShowNoPassword)
{
    makeView();
    const std::string hostAndPath = server_->url("/missing.png").substr(std::string("http://").size());
    // As script literals: a space, a line break, an escape and a second "@".
    const char* const userInfos[] = {"carol:hunter2", "bob:top secret", "bob:top\\nsecret", "bob:p%40ss@secret"};
    size_t count = 0;
    for (const char* userInfo : userInfos) {
        SCOPED_TRACE(userInfo);
        const std::string name = "img" + std::to_string(count);
        // Each case uses a fresh image name and the shared events list, which is why the wait
        // count grows by one each time round.
        eval(recorderScript(name) + name + ".src = 'http://" + userInfo + "@" + hostAndPath + "';");
        ASSERT_TRUE(waitForEvents(++count));
        // Both the start line and the error line must show "***" in place of the whole user-info
        // part.
        const std::string shown = "http://***@" + hostAndPath;
        EXPECT_TRUE(runUntil([&] { return logged("Error Loading image from URL: " + shown); })) << logText();
        EXPECT_TRUE(logged("Loading Image from URL: " + shown)) << logText();
    }
    // Checks the entire log for any part of any user-info text.
    for (const char* secret : {"hunter2", "secret", "carol", "bob"})
        EXPECT_EQ(logText().find(secret), std::string::npos) << logText();
}

TEST_F(QZBindingImageRemoteTest, SourcesSetWhileLoadingAreIgnored)
{
    makeView();
    const std::string late = server_->url("/late.png");
    const std::string other = server_->url("/a.png");
    eval(recorderScript("img") + "img.src = '" + late + "';");
    // While late.png is loading, setting src again, even to '' or null, is ignored: src still
    // reads the first URL.
    EXPECT_EQ(eval("img.src = '" + other + "'; img.src"), late);
    EXPECT_EQ(eval("img.src = ''; img.src"), late);
    EXPECT_EQ(eval("img.src = null; img.src"), late);
    ASSERT_TRUE(waitForEvents(1));
    runFor(0.3);
    EXPECT_EQ(events(), "load:true:true");
    EXPECT_EQ(eval("[img.src, img.width].join()"), late + ",3");
    // The ignored source was never requested, and the slow one was requested once.
    EXPECT_EQ(server_->requestCount("/a.png"), 0u);
    EXPECT_EQ(server_->requestCount("/late.png"), 1u);
}

TEST_F(QZBindingImageRemoteTest, ALoadingImageIsKeptAliveByItsLoad)
{
    makeView();
    const std::string url = server_->url("/late.png");
    eval("var loaded = null; (function () { var img = new Quazel.Image();"
         " img.onload = function () { loaded = this.src + ':' + this.width; }; img.src = '" + url + "'; })();");
    // The only reference to the image is the pending load itself. Forcing collection between ticks
    // checks that the load keeps the image reachable until onload runs.
    for (int i = 0; i < 3; ++i) {
        collectGarbage();
        tick();
    }
    ASSERT_TRUE(runUntil([&] { return evalBool("loaded !== null"); }));
    EXPECT_EQ(eval("loaded"), url + ":3");
    // Once loaded the image may go.
    eval("loaded = null;");
    for (int i = 0; i < 3; ++i) {
        collectGarbage();
        tick();
    }
    // Once the handler reference is dropped and collection runs, evaluating a simple script shows
    // the context still works.
    EXPECT_EQ(eval("1 + 1"), "2");
}

TEST_F(QZBindingImageRemoteTest, TheViewMayGoWhileAFetchIsPending)
{
    makeView();
    eval(recorderScript("img") + "img.src = '" + server_->url("/late.png") + "';");
    // Destroys the view while late.png is still pending. The run that follows lets the delayed
    // reply arrive with nothing left to receive it.
    destroyView();
    // The upload step still runs; the completion finds no image and no view.
    runFor(0.3);
    makeView();
    EXPECT_EQ(eval("1 + 1"), "2");
}

// ---- The picker's hook -----------------------------------------------------------------

TEST_F(QZBindingImageTest, APickedImageStartsLoadedWithoutEvents)
{
    makeView();
    const std::vector<uint8_t> rgba = {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 1, 2, 3, 255};
    std::shared_ptr<QZTexture> photo = QZTexture::createWithWidth(2, 2, rgba);
    photo->setContentScale(2);

    // Builds the binding natively, gives it a texture through setTexture, and only then wraps it
    // as a script object. Script therefore never sets src on this image.
    auto picked = std::make_shared<QZBindingImage>();
    picked->initWithContext(context(), 0, nullptr);
    picked->setTexture(photo, "file:///photos/picked.jpg");
    JSObjectRef object = QZBindingBase::createJSObjectWithContext(context(), view_.get(), picked);
    ASSERT_NE(object, nullptr);
    JSObjectSetProperty(context(), JSContextGetGlobalObject(context()), QZJSString("img"), object,
                        kJSPropertyAttributeNone, nullptr);
    eval("var events = []; img.onload = function () { events.push('load'); };"
         "img.onerror = function () { events.push('error'); };");
    runFor(0.1);
    // The 2x2 texture with content scale 2 reads as 1x1 in points. complete is true and no event
    // fires.
    EXPECT_EQ(eval("[img.src, img.complete, img.width, img.height, events.length].join()"),
              "file:///photos/picked.jpg,true,1,1,0");
    EXPECT_EQ(picked->texture(), photo);
    EXPECT_FALSE(picked->isLoading());

    // A new texture and text replace the old ones.
    std::shared_ptr<QZTexture> other = QZTexture::createWithWidth(6, 4, std::vector<uint8_t>(6 * 4 * 4, 255));
    picked->setTexture(other, "file:///photos/other.jpg");
    // The second texture has the default scale, so its 6x4 pixels read as 6,4.
    EXPECT_EQ(eval("[img.src, img.width, img.height].join()"), "file:///photos/other.jpg,6,4");
    // Setting the same text as src starts nothing.
    eval("img.src = 'file:///photos/other.jpg';");
    runFor(0.1);
    EXPECT_EQ(picked->texture(), other);
    EXPECT_EQ(eval("events.length"), "0");
}

struct OutsideImageCase {
    const char* name;
    const char* src;
};

[[maybe_unused]] void PrintTo(const OutsideImageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes outside.png beside the App folder, plus two links inside it: img/link.png points to that
// file, and App/up points to the resource folder above App.
class QZBindingImageOutsideTest : public QZBindingImageTest, public testing::WithParamInterface<OutsideImageCase> {
protected:
    void SetUp() override
    {
        QZBindingImageTest::SetUp();
        writeResource("outside.png", pngText(2, 2, {255, 0, 0, 255}));
        namespace fs = std::filesystem;
        // Relative to App/img, ../../outside.png resolves to the resource folder's outside.png.
        fs::create_symlink("../../outside.png", fs::path(resourceDir_) / "App/img/link.png");
        fs::create_directory_symlink(fs::path(resourceDir_), fs::path(resourceDir_) / "App/up");
    }
};

// Images follow the rule of every file a script names: inside the
// application folder only, links resolved. One outside reads as a missing
// file: it loads, measures 0 and draws nothing, so no pixel of it can be
// read back.
TEST_P(QZBindingImageOutsideTest, ReadsAsAMissingFile)
{
    makeView();
    eval("var screen = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 2; c.height = 2;"
         "var ctx = c.getContext('2d');");
    eval(recorderScript("img") + "img.src = '" + GetParam().src + "';");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events(), "load:true:true");
    EXPECT_EQ(eval("[img.width, img.height].join()"), "0,0");
    // Drawing the refused image leaves the first pixel fully transparent.
    EXPECT_EQ(eval("ctx.drawImage(img, 0, 0); Array.prototype.join.call(ctx.getImageData(0, 0, 1, 1).data)"),
              "0,0,0,0");
    EXPECT_TRUE(logged("Error: Refused to read " + std::string(GetParam().src) +
                       ": it lies outside the application folder"))
        << logText();
    // The two spaces mean an empty path. The refused source must not also be reported as a
    // not-found file with no name.
    EXPECT_FALSE(logged("Error Loading image  - not found.")) << logText();
}

INSTANTIATE_TEST_SUITE_P(Table, QZBindingImageOutsideTest,
                         testing::Values(OutsideImageCase{"ParentFolder", "../outside.png"},
                                         OutsideImageCase{"ParentFolderFromInside", "img/../../outside.png"},
                                         OutsideImageCase{"RootedParentFolder", "/../outside.png"},
                                         OutsideImageCase{"LinkToAFile", "img/link.png"},
                                         OutsideImageCase{"LinkToAFolder", "up/outside.png"}),
                         [](const testing::TestParamInfo<OutsideImageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(QZBindingImageTest, AnImageInsideTheFolderStillDraws)
{
    makeView();
    eval("var screen = new Quazel.Canvas(); var c = new Quazel.Canvas(); c.width = 2; c.height = 2;"
         "var ctx = c.getContext('2d');");
    // A path that leaves a folder and comes back without leaving App is accepted and draws the red
    // pixel.
    eval(recorderScript("img") + "img.src = 'img/../img/a.png';");
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(eval("[img.width, img.height].join()"), "3,2");
    EXPECT_EQ(eval("ctx.drawImage(img, 0, 0); Array.prototype.join.call(ctx.getImageData(0, 0, 1, 1).data)"),
              "255,0,0,255");
    EXPECT_FALSE(logged("Refused")) << logText();
}

// On a scale-2 screen the "@2x" file stands in for the image only where it
// lies beside it: a link that leads elsewhere is passed over for the image
// itself.
TEST_F(QZBindingImageTest, AnAt2xLinkLeadingOutOfTheImagesFolderIsPassedOver)
{
    platform::Screen::main().configure(320, 568, 2);
    writeResource("outside@2x.png", pngText(8, 6, {0, 0, 255, 255}));
    writeResource("App/img/c.png", pngText(4, 2, {0, 255, 0, 255}));
    std::filesystem::create_symlink("../../outside@2x.png", resourceDir_ + "/App/img/c@2x.png");
    makeView();
    eval(recorderScript("img") + "img.src = 'img/c.png';");
    ASSERT_TRUE(waitForEvents(1));
    // 4,2 is c.png's own size. Had the 8x6 @2x file been used, it would read 4,3.
    EXPECT_EQ(eval("[img.width, img.height].join()"), "4,2");
}

} // namespace
