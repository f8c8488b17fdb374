/*
 * Drives QZTexture loads of http and data: URLs end to end against a local TestHttpServer.
 * Fetching and decoding run on a serial background queue, while the upload and the completion go
 * through the main run loop. The fixture serves a 3x2 PNG, a plain text body, and a held PNG whose
 * handler blocks on a condition variable until releaseHeld(), so tests can look at a texture while
 * its fetch is still in flight. Each test pumps the main run loop with runUntilFinished until its
 * completion operation has run. TearDown releases any held answer and drains both queues before
 * the members go.
 */
#include "canvas/texture/QZTexture.h"

#include "canvas/texture/QZSharedTextureCache.h"
#include "canvas/texture/QZTextureStorage.h"

#include "canvas/CanvasTestSupport.h"
#include "support/TestHttpServer.h"

#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using canvastest::Pixel;

// Standard base64 with '=' padding, used to build data: URIs from the fixture PNG. Each full group
// of three bytes becomes four characters. A tail of one byte gives two characters and "==", and a
// tail of two bytes gives three characters and "=". For 4 input bytes: one group gives 4
// characters, then one leftover byte gives 2 characters plus "==", 8 characters in all.
std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // The test i + 2 < size stops before a partial group, so the branches below see 0, 1 or 2
    // remaining bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // Exactly one byte is left: only the top 12 bits of v carry data, giving two characters.
    if (i + 1 == bytes.size()) {
        const uint32_t v = bytes[i] << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += "=";
    }
    return out;
}

class QZTextureRemoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // context_ is built before SetUp runs; asserting it stops the test when no GL context
        // could be made current.
        ASSERT_TRUE(context_);
        platform::RunLoop::main();
        // Kept so tests can check the cache's count afterwards.
        cache_ = QZSharedTextureCache::instance();
        // Serial, so one waitUntilAllOperationsAreFinished covers every fetch and decode queued on
        // it.
        queue_ = platform::OperationQueue::createSerial("texture test background");
        png_ = canvastest::pngBytes(3, 2, {255, 128, 0, 128});
        // Serves the fixture PNG with an image content type; server_.requests() later lets a test
        // count how many fetches reached the server.
        server_.handle("/image.png", [this](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.body.assign(png_.begin(), png_.end());
            response.headers.emplace_back("Content-Type", "image/png");
        });
        // Sets held_ and wakes waitUntilHeld, then blocks the server thread until release_ is set
        // or 20 seconds pass. The body is sent only after that, so the texture's fetch stays
        // pending meanwhile.
        server_.handle("/held.png", [this](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            std::unique_lock lock(mutex_);
            held_ = true;
            heldChanged_.notify_all();
            heldChanged_.wait_for(lock, std::chrono::seconds(20), [this] { return release_; });
            response.body.assign(png_.begin(), png_.end());
        });
        // A text body, so decoding fails after a successful fetch.
        server_.handle("/text", [](const TestHttpServer::Request&, TestHttpServer::Response& response) {
            response.body = "not an image";
        });
    }
    void TearDown() override
    {
        // Releasing first lets a blocked handler return, so the queue wait below can end.
        releaseHeld();
        if (queue_)
            queue_->waitUntilAllOperationsAreFinished();
        // Uploads that the test did not wait for still run on the main queue.
        platform::RunLoop::main().runUntil([] { return platform::OperationQueue::main().operationCount() == 0; }, 10);
    }

    // release_ is set under the mutex before notifying, so the handler's wait predicate cannot
    // miss the change.
    void releaseHeld()
    {
        {
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        heldChanged_.notify_all();
    }
    // Returns once the held handler has been entered, that is, once the fetch is in flight; it
    // gives up after 20 seconds.
    void waitUntilHeld()
    {
        std::unique_lock lock(mutex_);
        heldChanged_.wait_for(lock, std::chrono::seconds(20), [this] { return held_; });
    }
    // Pumps the main run loop, where uploads and completions run, for up to 20 seconds; false
    // means the operation never finished.
    bool runUntilFinished(const std::shared_ptr<platform::Operation>& operation)
    {
        return platform::RunLoop::main().runUntil([&] { return operation->isFinished(); }, 20);
    }

    canvastest::CurrentContext context_;
    LogCapture log_;
    std::shared_ptr<QZSharedTextureCache> cache_;
    std::shared_ptr<platform::OperationQueue> queue_;
    std::vector<uint8_t> png_;
    std::mutex mutex_;
    std::condition_variable heldChanged_;
    // Set by the held handler, read by waitUntilHeld, always under mutex_.
    bool held_ = false;
    // Set only by releaseHeld and never cleared within a test.
    bool release_ = false;
    // Last: it goes first, while a held answer can still be released.
    TestHttpServer server_;
};

// The completion captures texture by reference and reads its id. A nonzero idAtCompletion shows
// that the upload came before the completion, and that the completion did not run inside
// cachedTextureWithPath, where texture was still empty.
TEST_F(QZTextureRemoteTest, AServedPngIsFetchedDecodedAndUploadedBeforeTheCompletion)
{
    std::shared_ptr<QZTexture> texture;
    GLuint idAtCompletion = 0;
    auto completion = platform::Operation::create([&] { idAtCompletion = texture->textureId(); });
    texture = QZTexture::cachedTextureWithPath(server_.url("/image.png"), queue_, completion);
    // Right after the call the fetch is pending, the texture is not lazy, and the cache already
    // holds it.
    EXPECT_TRUE(texture->isLoadPending());
    EXPECT_FALSE(texture->lazyLoaded());
    EXPECT_TRUE(texture->isCached());

    ASSERT_TRUE(runUntilFinished(completion));
    EXPECT_NE(idAtCompletion, 0u) << log_.text();
    EXPECT_FALSE(texture->isLoadPending());
    EXPECT_EQ(texture->width(), 3);
    EXPECT_EQ(texture->height(), 2);
    EXPECT_EQ(texture->contentScale(), 1.0f);
    const std::vector<uint8_t> pixels = texture->pixels();
    ASSERT_EQ(pixels.size(), 3u * 2 * 4);
    // The served pixel {255,128,0,128} comes back premultiplied by its alpha as {128,65,0,128}.
    EXPECT_EQ((Pixel{pixels[0], pixels[1], pixels[2], pixels[3]}), (Pixel{128, 65, 0, 128}));

    // Cached like a path: the same texture, and its completion runs at once.
    auto again = platform::Operation::create([] {});
    // The same URL hits the cache and returns the same pointer; only one request ever reached the
    // server.
    EXPECT_EQ(QZTexture::cachedTextureWithPath(server_.url("/image.png"), queue_, again), texture);
    EXPECT_TRUE(runUntilFinished(again));
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(QZTextureRemoteTest, SizesAppearOnlyWithTheMainThreadUpload)
{
    auto completion = platform::Operation::create([] {});
    // An uncached texture, so this test sees only the handoff from the background queue to the
    // main queue.
    auto texture = QZTexture::createWithPath(server_.url("/image.png"), queue_, completion);
    // The background work is done, but nothing reached the texture yet.
    queue_->waitUntilAllOperationsAreFinished();
    // The decoded image waits for the main queue; until the queue runs, size and storage stay
    // empty.
    EXPECT_FALSE(texture->dimensionsKnown());
    EXPECT_EQ(texture->width(), 0);
    EXPECT_FALSE(texture->textureStorage());
    ASSERT_TRUE(runUntilFinished(completion));
    EXPECT_TRUE(texture->dimensionsKnown());
    EXPECT_EQ(texture->width(), 3);
}

TEST_F(QZTextureRemoteTest, ASecondRequestForAPendingUrlCompletesAfterTheUpload)
{
    std::vector<std::string> order;
    std::shared_ptr<QZTexture> texture;
    // Each completion records whether the storage existed when it ran.
    auto first = platform::Operation::create([&] { order.push_back(texture->textureStorage() ? "first:uploaded" : "first:empty"); });
    auto second = platform::Operation::create([&] { order.push_back(texture->textureStorage() ? "second:uploaded" : "second:empty"); });
    texture = QZTexture::cachedTextureWithPath(server_.url("/held.png"), queue_, first);
    // The handler has been entered, so the first fetch is in flight and the second request finds a
    // pending texture.
    waitUntilHeld();
    EXPECT_EQ(QZTexture::cachedTextureWithPath(server_.url("/held.png"), queue_, second), texture);
    // Nothing may complete while the fetch is held.
    platform::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(order.empty());
    releaseHeld();
    ASSERT_TRUE(runUntilFinished(first));
    ASSERT_TRUE(runUntilFinished(second));
    ASSERT_EQ(order.size(), 2u);
    // The order between the two completions is not checked, only that both saw the upload.
    EXPECT_NE(std::find(order.begin(), order.end(), "first:uploaded"), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), "second:uploaded"), order.end());
}

TEST_F(QZTextureRemoteTest, TheCallerChoosesHowTheCompletionReachesTheMainQueue)
{
    std::vector<bool> addedOnMain;
    // Records on which thread each completion is handed over, then adds it to the main queue
    // itself.
    const QZTexture::MainQueueAdder adder = [&](std::shared_ptr<platform::Operation> operation) {
        addedOnMain.push_back(platform::RunLoop::main().isCurrentThreadMain());
        platform::OperationQueue::main().addOperation(std::move(operation));
    };
    std::shared_ptr<QZTexture> texture;
    bool uploadedFirst = false;
    auto completion = platform::Operation::create([&] { uploadedFirst = texture->textureStorage() != nullptr; });
    texture = QZTexture::cachedTextureWithPath(server_.url("/image.png"), queue_, completion, adder);
    ASSERT_TRUE(runUntilFinished(completion));
    EXPECT_TRUE(uploadedFirst);
    auto local = platform::Operation::create([] {});
    // A missing local file passed through the same adder produces the second recorded handoff.
    QZTexture::createWithPath("/no/such/file.png", queue_, local, adder);
    ASSERT_TRUE(runUntilFinished(local));
    // Both handoffs happened on the main thread.
    EXPECT_EQ(addedOnMain, (std::vector<bool>{true, true}));
}

TEST_F(QZTextureRemoteTest, AFailedFetchIsLoggedAndStillCompletes)
{
    auto missing = platform::Operation::create([] {});
    // No handler is registered for this path on the server.
    auto texture = QZTexture::createWithPath(server_.url("/nothing-here.png"), queue_, missing);
    auto notImage = platform::Operation::create([] {});
    auto text = QZTexture::createWithPath(server_.url("/text"), queue_, notImage);
    ASSERT_TRUE(runUntilFinished(missing));
    ASSERT_TRUE(runUntilFinished(notImage));
    // Both loads fail, yet both completions run and neither texture gets a GL name.
    EXPECT_EQ(texture->textureId(), 0u);
    EXPECT_EQ(text->textureId(), 0u);
    EXPECT_FALSE(texture->isLoadPending());
    EXPECT_TRUE(log_.contains("Error Loading image from URL: " + server_.url("/nothing-here.png"))) << log_.text();
    EXPECT_TRUE(log_.contains("Error Loading image from URL: " + server_.url("/text"))) << log_.text();
}

TEST_F(QZTextureRemoteTest, DataUrisAreDecodedOnTheQueueAndNeverShared)
{
    // The fixture PNG as a data: URI.
    const std::string uri = "data:image/png;base64," + base64(png_);
    auto doneA = platform::Operation::create([] {});
    auto doneB = platform::Operation::create([] {});
    auto a = QZTexture::cachedTextureWithPath(uri, queue_, doneA);
    auto b = QZTexture::cachedTextureWithPath(uri, queue_, doneB);
    // Data URIs bypass the cache. Each call makes its own texture with its own GL name, and the
    // cache stays empty.
    EXPECT_NE(a, b);
    ASSERT_TRUE(runUntilFinished(doneA));
    ASSERT_TRUE(runUntilFinished(doneB));
    EXPECT_NE(a->textureId(), 0u) << log_.text();
    EXPECT_NE(b->textureId(), a->textureId());
    EXPECT_EQ(a->width(), 3);
    EXPECT_EQ(cache_->count(), 0u);

    auto doneBad = platform::Operation::create([] {});
    // A payload that is no image: the completion still runs, no texture name is made, and the
    // data-URI error is logged.
    auto bad = QZTexture::cachedTextureWithPath("data:image/png;base64,AAAA", queue_, doneBad);
    ASSERT_TRUE(runUntilFinished(doneBad));
    EXPECT_EQ(bad->textureId(), 0u);
    EXPECT_TRUE(log_.contains("Error Loading image from Data URI.")) << log_.text();
}

TEST_F(QZTextureRemoteTest, ATextureDroppedWhileItsLoadIsQueuedGoesOnTheMainThread)
{
    auto completion = platform::Operation::create([] {});
    std::weak_ptr<QZTexture> weak;
    {
        // The scope ends after waitUntilHeld, dropping the test's only strong reference while the
        // fetch is held.
        auto texture = QZTexture::cachedTextureWithPath(server_.url("/held.png"), queue_, completion);
        weak = texture;
        waitUntilHeld();
    }
    // Only the background work holds it now.
    EXPECT_FALSE(weak.expired());
    releaseHeld();
    ASSERT_TRUE(runUntilFinished(completion));
    // Pumps the main loop until the last reference is released; the cache entry leaves with it.
    platform::RunLoop::main().runUntil([&] { return weak.expired(); }, 10);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(cache_->count(), 0u);
}

} // namespace
