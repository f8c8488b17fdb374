#pragma once

// Sound fixtures for the audio tests, made at test time with libsndfile,
// and a few helpers to wait for and measure what played.

#include "platform/runloop/RunLoop.h"
#include "platform/runloop/RunLoopTimer.h"
#include "services/audio/QZAudioSource.h"
#include "services/audio/QZAudioSourceDelegate.h"
#include "services/audio/QZSharedOpenALManager.h"
#include "platform/Log.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace audiotest {

// A sample in -1..1 of a channel at a frame.
using SampleFunction = std::function<double(int64_t frame, int channel)>;

inline double sine(int64_t frame, double rate, double hertz, double amplitude)
{
    return amplitude * std::sin(2.0 * M_PI * hertz * static_cast<double>(frame) / rate);
}

// Writes a sound file; false when libsndfile refuses the format.
inline bool writeSound(const std::string& path, int format, int channels, int rate, int64_t frames,
                       const SampleFunction& sample)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<double> block(static_cast<size_t>(4096) * channels);
    for (int64_t start = 0; start < frames; start += 4096) {
        int64_t count = std::min<int64_t>(4096, frames - start);
        for (int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(i * channels + c)] = sample(start + i, c);
        }
        sf_writef_double(file, block.data(), count);
    }
    sf_close(file);
    return true;
}

// A 16-bit PCM WAV of a steady tone.
inline void writeToneWav(const std::string& path, int channels, int rate, int64_t frames, double amplitude = 0.5)
{
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, frames,
                           [&](int64_t f, int) { return sine(f, rate, 440.0, amplitude); }));
}

// A 16-bit PCM WAV of exactly `bytes` bytes (the 44-byte header, 16-bit
// frames, then padding after the RIFF data for an odd count).
inline void writeWavOfSize(const std::string& path, int channels, int rate, uint64_t bytes)
{
    const uint64_t header = 44;
    const uint64_t frameBytes = 2 * static_cast<uint64_t>(channels);
    const int64_t frames = static_cast<int64_t>((bytes - header) / frameBytes);
    writeToneWav(path, channels, rate, frames, 0.3);
    uint64_t written = std::filesystem::file_size(path);
    ASSERT_LE(written, bytes);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(bytes - written, '\0');
    ASSERT_EQ(std::filesystem::file_size(path), bytes);
}

// Every sample of a file as floats, interleaved.
struct SoundData {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;
    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
    // The largest magnitude within [first, last) frames.
    float peak(int64_t first = 0, int64_t last = -1) const
    {
        if (last < 0 || last > frames())
            last = frames();
        float result = 0;
        for (int64_t i = std::max<int64_t>(first, 0) * channels; i < last * channels; ++i)
            result = std::max(result, std::fabs(samples[static_cast<size_t>(i)]));
        return result;
    }
};

inline SoundData readSound(const std::string& path)
{
    SoundData data;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return data;
    data.channels = info.channels;
    data.rate = info.samplerate;
    data.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_count_t got = sf_readf_float(file, data.samples.data(), info.frames);
    data.samples.resize(static_cast<size_t>(got) * info.channels);
    sf_close(file);
    return data;
}

inline std::string makeTempDir()
{
    char pattern[] = "/tmp/tiku-audio-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? std::string(made) : std::string();
}

// Runs the main loop until the predicate holds or the time runs out. A
// ticking timer keeps the loop from sleeping through state that changes on
// other threads (sound positions, workers).
inline bool runUntil(const std::function<bool()>& done, double seconds = 10.0)
{
    auto tick = platform::RunLoopTimer::schedule(0.01, true, [] {});
    return platform::RunLoop::main().runUntil(done, seconds);
}

// Runs the main loop for a while (real time).
inline void runFor(double seconds)
{
    platform::RunLoop::main().runUntil([] { return false; }, seconds);
}

// Records the end reports of sources, and the thread they came on.
class RecordingDelegate : public QZAudioSourceDelegate {
public:
    void sourceDidFinishPlaying(QZAudioSource* source) override
    {
        ++finished;
        last = source;
        threadsMatched = threadsMatched && std::this_thread::get_id() == mainThread;
    }

    std::thread::id mainThread = std::this_thread::get_id();
    int finished = 0;
    QZAudioSource* last = nullptr;
    bool threadsMatched = true;
};

// The set-up of the audio source tests: the main run loop, a silent log, a
// fresh folder for the sound files, the shared manager and a delegate that
// records the end reports.
class AudioSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main();
        platform::Log::setSink([](std::string_view) {});
        dir_ = makeTempDir();
        manager_ = QZSharedOpenALManager::instance();
        delegate_ = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override
    {
        QZSharedOpenALManager::setDeviceNameForTesting(std::nullopt);
        manager_.reset();
        platform::Log::setSink(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string dir_;
    std::shared_ptr<QZSharedOpenALManager> manager_;
    std::shared_ptr<RecordingDelegate> delegate_;
};

} // namespace audiotest
