/*
 * Tests QZSharedOpenALManager's lifetime, its per-path buffer cache, and its behaviour without a
 * device. A manager is shared while someone holds it and opens its device only when a first buffer
 * is made. Cached buffers last only while sources hold them, a background decode queue runs
 * against drops on the main run loop, buffer ids repeat across devices, and playback runs silently
 * when no device opens. The log sink locks a mutex because decodes on another thread log too, and
 * TearDown clears the device-name override so later tests open the real device.
 */
#include "services/audio/AudioTestSupport.h"

#include "platform/Log.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "services/audio/QZAudioSourceOpenAL.h"
#include "services/audio/QZOpenALBuffer.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace audiotest;

namespace {

class QZSharedOpenALManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The main run loop is touched first, so it exists before queued work invokes onto it or
        // runUntil pumps it.
        platform::RunLoop::main();
        auto log = log_;
        platform::Log::setSink([log](std::string_view line) {
            std::lock_guard lock(logMutex());
            log->emplace_back(line);
        });
        dir_ = makeTempDir();
    }
    void TearDown() override
    {
        // The no-device test sets a device name here, and clearing it stops that name from leaking
        // into later tests.
        QZSharedOpenALManager::setDeviceNameForTesting(std::nullopt);
        platform::Log::setSink(nullptr);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    static std::mutex& logMutex()
    {
        // The static local gives one mutex for all fixtures, created on first use.
        static std::mutex mutex;
        return mutex;
    }

    std::string dir_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(QZSharedOpenALManagerTest, OneManagerAtATimeWhileHeldAndTheDeviceOpensAtFirstUse)
{
    auto first = QZSharedOpenALManager::instance();
    EXPECT_EQ(QZSharedOpenALManager::instance(), first);
    // No context exists yet because the device opens only when the first buffer is made.
    EXPECT_FALSE(first->hasContext());
    std::string path = dir_ + "/a.wav";
    writeToneWav(path, 1, 22050, 2205);
    auto buffer = QZOpenALBuffer::cachedBufferWithPath(first, path);
    EXPECT_TRUE(first->hasContext());
    EXPECT_NE(buffer->bufferId(), 0u);

    std::weak_ptr<QZSharedOpenALManager> weak = first;
    first.reset();
    EXPECT_TRUE(weak.expired()); // the buffer does not hold its manager
    auto second = QZSharedOpenALManager::instance();
    // A new manager starts without a context again.
    EXPECT_FALSE(second->hasContext());
}

TEST_F(QZSharedOpenALManagerTest, SourcesOfOnePathShareOneDecodeAndTheNextAfterThemDecodesAgain)
{
    auto manager = QZSharedOpenALManager::instance();
    std::string path = dir_ + "/shared.wav";
    writeToneWav(path, 1, 22050, 11025); // 0.5 s

    auto one = std::make_shared<QZAudioSourceOpenAL>(path, manager);
    // While a source lives, a changed file is not decoded again.
    writeToneWav(path, 1, 22050, 22050); // 1 s
    auto two = std::make_shared<QZAudioSourceOpenAL>(path, manager);
    EXPECT_EQ(one->buffer(), two->buffer());
    EXPECT_FLOAT_EQ(two->duration(), 0.5f);
    EXPECT_EQ(manager->cachedBufferCount(), 1u);

    std::weak_ptr<QZOpenALBuffer> firstBuffer = one->buffer();
    ALuint firstId = one->buffer()->bufferId();
    one.reset();
    // Source two still holds the buffer, so it survives one's release.
    EXPECT_FALSE(firstBuffer.expired());
    two.reset();
    EXPECT_TRUE(firstBuffer.expired());
    EXPECT_EQ(manager->cachedBufferCount(), 0u);
    // After the last holder lets go, the cache entry and the OpenAL buffer are both gone.
    EXPECT_FALSE(alIsBuffer(firstId));

    auto three = std::make_shared<QZAudioSourceOpenAL>(path, manager);
    EXPECT_FLOAT_EQ(three->duration(), 1.0f);
}

TEST_F(QZSharedOpenALManagerTest, DecodesOnABackgroundQueueWhileTheMainThreadDropsSources)
{
    auto manager = QZSharedOpenALManager::instance();
    const std::string paths[] = {dir_ + "/x.wav", dir_ + "/y.wav"};
    writeToneWav(paths[0], 1, 8000, 800);  // 0.1 s
    writeToneWav(paths[1], 2, 8000, 1600); // 0.2 s

    auto queue = platform::OperationQueue::createSerial("audio-test decode");
    constexpr int kLoads = 300;
    std::atomic<int> delivered{0};
    // dropped and wrongDurations are only touched on the main thread inside invoke, so plain ints
    // do. delivered is atomic because the queue thread increments it.
    int dropped = 0;
    int wrongDurations = 0;
    for (int i = 0; i < kLoads; ++i) {
        const std::string path = paths[i % 2];
        const float expected = (i % 2) ? 0.2f : 0.1f;
        queue->addOperation([&, path, expected] {
            auto source = std::make_shared<QZAudioSourceOpenAL>(path, manager);
            // Handed to the main thread, which drops it at once: the last
            // holder of a buffer often lets go while the next decode runs.
            platform::RunLoop::main().invoke([&, source, expected]() mutable {
                if (source->duration() != expected)
                    ++wrongDurations;
                source.reset();
                ++dropped;
            });
            ++delivered;
        });
    }
    // runUntil pumps the main loop for up to 60 s until every source has been dropped.
    EXPECT_TRUE(runUntil([&] { return dropped == kLoads; }, 60.0));
    // The wait ensures the last ++delivered has run before it is read.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(delivered.load(), kLoads);
    EXPECT_EQ(wrongDurations, 0);
    EXPECT_EQ(manager->cachedBufferCount(), 0u);
}

TEST_F(QZSharedOpenALManagerTest, ABufferThatOutlivesItsManagerLeavesTheNextDevicesBufferAlone)
{
    std::string path = dir_ + "/old.wav";
    writeToneWav(path, 1, 22050, 2205);
    auto oldManager = QZSharedOpenALManager::instance();
    auto oldBuffer = QZOpenALBuffer::cachedBufferWithPath(oldManager, path);
    ALuint oldId = oldBuffer->bufferId();
    ASSERT_NE(oldId, 0u);
    oldManager.reset(); // the device closes; the buffer lives on

    auto newManager = QZSharedOpenALManager::instance();
    std::string other = dir_ + "/new.wav";
    writeToneWav(other, 1, 22050, 4410);
    auto newBuffer = QZOpenALBuffer::cachedBufferWithPath(newManager, other);
    // A fresh device numbers its buffers from the start again.
    EXPECT_EQ(newBuffer->bufferId(), oldId);

    // Releasing the old buffer must not delete the new device's buffer that carries the same id.
    oldBuffer.reset();
    EXPECT_TRUE(alIsBuffer(newBuffer->bufferId()));
    ALint size = 0;
    alGetBufferi(newBuffer->bufferId(), AL_SIZE, &size);
    // 4410 mono 16-bit frames take 4410 * 2 = 8820 bytes.
    EXPECT_EQ(size, 4410 * 2);
    EXPECT_EQ(newManager->cachedBufferCount(), 1u);
}

TEST_F(QZSharedOpenALManagerTest, WithoutADeviceSourcesAreSilentYetReportTheirEnd)
{
    // This name matches no device, so opening the device fails.
    QZSharedOpenALManager::setDeviceNameForTesting(std::string("no device of this name"));
    auto manager = QZSharedOpenALManager::instance();
    std::string path = dir_ + "/quiet.wav";
    writeToneWav(path, 1, 22050, 2205); // 0.1 s

    auto source = std::make_shared<QZAudioSourceOpenAL>(path, manager);
    EXPECT_FALSE(manager->hasContext());
    EXPECT_EQ(source->sourceId(), 0u);
    EXPECT_EQ(source->buffer()->bufferId(), 0u);
    // Duration still comes from the decoded file: 2205 / 22050 = 0.1 s, even with no buffer.
    EXPECT_FLOAT_EQ(source->duration(), 0.1f);

    auto delegate = std::make_shared<RecordingDelegate>();
    source->setDelegate(delegate);
    source->setVolume(0.5f);
    source->setLooping(false);
    source->setCurrentTime(0.05f);
    // Without a device the seek has no effect, and currentTime stays 0.
    EXPECT_EQ(source->currentTime(), 0.0f);
    source->play();
    // The delegate is still told the sound finished, even though nothing plays.
    EXPECT_TRUE(runUntil([&] { return delegate->finished == 1; }));
    // One line says so, however often the device is asked for.
    auto again = std::make_shared<QZAudioSourceOpenAL>(path, manager);
    // Asking for the device again still fails, yet the log keeps its single line.
    EXPECT_FALSE(manager->openDevice());
    EXPECT_EQ(*log_, std::vector<std::string>{"Audio: no sound device could be opened; playing on without sound."});
}

} // namespace
