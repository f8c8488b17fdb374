/*
 * Tests how QZOpenALBuffer decodes sound files to 16-bit PCM and loads them into OpenAL buffers.
 * Each fixture derives from OpenALBufferTestBase, calling setUpBase in SetUp and tearDownBase in
 * TearDown, so every log line from a decode is captured in log_ and can be checked. Parameterised
 * suites run one body over many inputs: encodings, files that fail to open, paths that are not
 * readable sounds, and the frame-fit arithmetic. Plain tests check exact sample values, clipping
 * of loud floats, refusal of six channels, and a header that claims more data than the file holds.
 */
#include "services/audio/AudioTestSupport.h"

#include "platform/Log.h"
#include "services/audio/QZAudioSourceAVAudio.h"
#include "services/audio/QZOpenALBuffer.h"
#include "services/audio/QZSharedOpenALManager.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace audiotest;

namespace {

// Shared setup for the buffer fixtures: it routes platform::Log into a vector, makes a temp
// directory, and takes the shared manager that cachedBufferWithPath uploads through.
class OpenALBufferTestBase {
protected:
    void setUpBase()
    {
        // The sink captures its own copy of the shared_ptr, so the vector stays alive for as long
        // as the sink holds it, whatever happens to the fixture.
        auto log = log_;
        platform::Log::setSink([log](std::string_view line) { log->emplace_back(line); });
        dir_ = makeTempDir();
        manager_ = QZSharedOpenALManager::instance();
    }
    void tearDownBase()
    {
        // The manager is released before the sink is cleared, so any line logged while it goes
        // away still lands in log_.
        manager_.reset();
        platform::Log::setSink(nullptr);
        // The error_code overload of remove_all keeps a failed cleanup from throwing out of
        // teardown.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    bool logged(const std::string& line) const
    {
        for (const auto& entry : *log_) {
            if (entry == line)
                return true;
        }
        return false;
    }
    // rfind(prefix, 0) only looks at position 0, so this is a starts-with test: "OpenALSource: X"
    // matches the prefix "OpenALSource:".
    bool loggedPrefix(const std::string& prefix) const
    {
        for (const auto& entry : *log_) {
            if (entry.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

    std::string dir_;
    std::shared_ptr<QZSharedOpenALManager> manager_;
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

// One decode case. sfFormat holds the SF_FORMAT_ container and encoding flags passed to
// writeSound, and expectedDuration is frames / rate, e.g. 11025 / 22050 = 0.5.
struct DecodeCase {
    const char* name;
    const char* file;
    int sfFormat;
    int channels;
    int rate;
    int64_t frames;
    ALenum expectedFormat;
    float expectedDuration;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZOpenALBufferDecodeTest : public testing::TestWithParam<DecodeCase>, protected OpenALBufferTestBase {
protected:
    void SetUp() override { setUpBase(); }
    void TearDown() override { tearDownBase(); }
};

TEST_P(QZOpenALBufferDecodeTest, DecodesTo16BitPcmAtTheFilesRate)
{
    const DecodeCase& c = GetParam();
    std::string path = dir_ + "/" + c.file;
    // Each channel gets its own pitch, 300 + 200 * ch Hz, at amplitude 0.5, so channels differ and
    // the peak can be checked.
    ASSERT_TRUE(writeSound(path, c.sfFormat, c.channels, c.rate, c.frames,
                           [&](int64_t f, int ch) { return sine(f, c.rate, 300.0 + 200.0 * ch, 0.5); }));

    auto data = QZOpenALBuffer::getAudioData(path);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->format, c.expectedFormat);
    EXPECT_EQ(data->sampleRate, c.rate);
    // Output is always 16-bit, so a frame is 2 bytes per channel: 4 for stereo and 2 for mono.
    const int bytesPerFrame = c.expectedFormat == AL_FORMAT_STEREO16 ? 4 : 2;
    // size counts bytes, while samples holds int16_t values of 2 bytes each.
    EXPECT_EQ(data->size, static_cast<int32_t>(data->samples.size() * 2));
    EXPECT_EQ(data->size % bytesPerFrame, 0);
    EXPECT_FLOAT_EQ(data->duration, c.expectedDuration);
    // For example, WavStereo44100 gives 4410 frames * 4 = 17640 bytes, and 17640 / 4 gives back
    // 4410.
    EXPECT_EQ(data->size / bytesPerFrame, c.frames);
    // Written at half of full scale: every encoding decodes near 16384.
    int peak = 0;
    for (int16_t sample : data->samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // The 10% band (±1638) leaves room for lossy codecs and 8-bit quantisation to miss 16384
    // slightly.
    EXPECT_NEAR(peak, 16384, 16384 * 0.1);

    // The OpenAL buffer holds exactly the decoded frames.
    auto buffer = QZOpenALBuffer::cachedBufferWithPath(manager_, path);
    ASSERT_NE(buffer->bufferId(), 0u);
    // The buffer's properties are read back from OpenAL itself, not from QZOpenALBuffer's
    // accessors, so the upload is checked independently.
    ALint size = 0, frequency = 0, channels = 0, bits = 0;
    alGetBufferi(buffer->bufferId(), AL_SIZE, &size);
    alGetBufferi(buffer->bufferId(), AL_FREQUENCY, &frequency);
    alGetBufferi(buffer->bufferId(), AL_CHANNELS, &channels);
    alGetBufferi(buffer->bufferId(), AL_BITS, &bits);
    EXPECT_EQ(size, data->size);
    EXPECT_EQ(frequency, c.rate);
    EXPECT_EQ(channels, c.expectedFormat == AL_FORMAT_STEREO16 ? 2 : 1);
    EXPECT_EQ(bits, 16);
    EXPECT_FLOAT_EQ(buffer->duration(), c.expectedDuration);
    EXPECT_EQ(buffer->format(), c.expectedFormat);
    EXPECT_EQ(buffer->sampleRate(), c.rate);
    // None of the supported formats may log an "OpenALSource:" error line.
    EXPECT_FALSE(loggedPrefix("OpenALSource:"));
}

// The name generator turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Formats, QZOpenALBufferDecodeTest,
    testing::Values(
        DecodeCase{"WavMono22050", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 11025, AL_FORMAT_MONO16, 0.5f},
        DecodeCase{"WavStereo44100", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, 4410, AL_FORMAT_STEREO16, 0.1f},
        DecodeCase{"WavUnsigned8BitMono", "c.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 4000, AL_FORMAT_MONO16, 0.5f},
        DecodeCase{"WavFloatStereo", "d.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 11025, AL_FORMAT_STEREO16, 0.5f},
        DecodeCase{"CafMono", "e.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 1, 22050, 11025, AL_FORMAT_MONO16, 0.5f},
        DecodeCase{"CafAlacStereo", "f.caf", SF_FORMAT_CAF | SF_FORMAT_ALAC_16, 2, 44100, 22050, AL_FORMAT_STEREO16, 0.5f},
        DecodeCase{"OggVorbisStereo", "g.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 22050, 11025, AL_FORMAT_STEREO16, 0.5f},
        DecodeCase{"Mp3Mono", "h.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050, 11025, AL_FORMAT_MONO16, 0.5f}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

class QZOpenALBufferTest : public testing::Test, protected OpenALBufferTestBase {
protected:
    void SetUp() override { setUpBase(); }
    void TearDown() override { tearDownBase(); }
};

TEST_F(QZOpenALBufferTest, PcmSamplesArriveUnchangedAndFloatsClipInsteadOfWrapping)
{
    std::string pcm = dir_ + "/pcm.wav";
    // Each value is (f * 2 + c) * 1000 in 16-bit units, negated on channel 1. Frames 0 to 2
    // interleave to 0, -1000, 2000, -3000, 4000, -5000.
    ASSERT_TRUE(writeSound(pcm, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 8000, 3,
                           [](int64_t f, int c) { return (f * 2 + c) * 1000.0 / 32768.0 * (c ? -1 : 1); }));
    auto data = QZOpenALBuffer::getAudioData(pcm);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->samples, (std::vector<int16_t>{0, -1000, 2000, -3000, 4000, -5000}));

    std::string loud = dir_ + "/loud.wav";
    // Float samples of ±1.5 lie beyond full scale.
    ASSERT_TRUE(writeSound(loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, 2, [](int64_t f, int) { return f ? -1.5 : 1.5; }));
    data = QZOpenALBuffer::getAudioData(loud);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->samples.size(), 2u);
    // A clipped value stays at the same sign's extreme, while a wrapped one would flip sign. The
    // bounds leave one step for rounding.
    EXPECT_GE(data->samples[0], 32766);
    EXPECT_LE(data->samples[1], -32767);
}

TEST_F(QZOpenALBufferTest, SixChannelsAreRefusedWithTheirMessageAndGiveASilentBuffer)
{
    std::string path = dir_ + "/surround.wav";
    ASSERT_TRUE(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 22050, 2205, [](int64_t, int) { return 0.25; }));
    auto buffer = QZOpenALBuffer::cachedBufferWithPath(manager_, path);
    EXPECT_TRUE(logged("OpenALSource: Unsupported Format, channel count is greater than stereo"));
    // The silent result is buffer id 0 with duration 0.
    EXPECT_EQ(buffer->bufferId(), 0u);
    EXPECT_EQ(buffer->duration(), 0.0f);
    // A failed decode is cached like any other.
    EXPECT_EQ(QZOpenALBuffer::cachedBufferWithPath(manager_, path), buffer);
}

struct BadFileCase {
    const char* name;
    const char* contents; // none: the file is missing
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZOpenALBufferBadFileTest : public testing::TestWithParam<BadFileCase>, protected OpenALBufferTestBase {
protected:
    void SetUp() override { setUpBase(); }
    void TearDown() override { tearDownBase(); }
};

TEST_P(QZOpenALBufferBadFileTest, LogsTheOpenFailureWithItsCodeAndGivesASilentBuffer)
{
    std::string path = dir_ + "/bad.wav";
    // Null contents writes no file, which covers the Missing case. "" still creates an empty file.
    if (GetParam().contents)
        std::ofstream(path, std::ios::binary) << GetParam().contents;
    EXPECT_FALSE(QZOpenALBuffer::getAudioData(path).has_value());
    auto buffer = QZOpenALBuffer::cachedBufferWithPath(manager_, path);
    EXPECT_EQ(buffer->bufferId(), 0u);
    EXPECT_EQ(buffer->duration(), 0.0f);
    bool found = false;
    // After this prefix comes the open error code, which stoi parses and must not be 0.
    const std::string prefix = "OpenALSource: ExtAudioFileOpenURL FAILED for the file " + path + ", Error = ";
    for (const auto& line : *log_) {
        if (line.rfind(prefix, 0) == 0) {
            found = true;
            EXPECT_NE(std::stoi(line.substr(prefix.size())), 0) << line;
        }
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Files, QZOpenALBufferBadFileTest,
                         testing::Values(BadFileCase{"Missing", nullptr}, BadFileCase{"Empty", ""},
                                         BadFileCase{"Garbage", "RIFF\x10\0\0\0WAVEnot a sound at all, just words"},
                                         BadFileCase{"Text", "this is a text file and nothing else"}),
                         [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

// make creates something at the path that is not a readable file, and reason is the text expected
// in "Error: Cannot read <path>: <reason>.".
struct UnreadableSoundCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
};

[[maybe_unused]] void PrintTo(const UnreadableSoundCase& c, std::ostream* os)
{
    *os << c.name;
}

class QZOpenALBufferUnreadableTest : public testing::TestWithParam<UnreadableSoundCase>,
                                     protected OpenALBufferTestBase {
protected:
    void SetUp() override { setUpBase(); }
    void TearDown() override { tearDownBase(); }
};

// A sound file that is there but cannot be read says why before the open
// failure; its buffer is silent, and a streamed source of it says why too.
// Sounds have no size limit: long ones stream.
TEST_P(QZOpenALBufferUnreadableTest, SaysWhyAndGivesASilentBuffer)
{
    const std::string path = dir_ + "/bad.wav";
    GetParam().make(path);
    auto buffer = QZOpenALBuffer::cachedBufferWithPath(manager_, path);
    EXPECT_EQ(buffer->bufferId(), 0u);
    EXPECT_EQ(buffer->duration(), 0.0f);
    const std::string reasonLine = "Error: Cannot read " + path + ": " + GetParam().reason + ".";
    // Exactly two lines are logged, the reason first and then the open failure.
    ASSERT_EQ(log_->size(), 2u);
    EXPECT_EQ((*log_)[0], reasonLine);
    EXPECT_TRUE(loggedPrefix("OpenALSource: ExtAudioFileOpenURL FAILED for the file " + path + ", Error = "));

    // The log is cleared so that only the streamed source's own lines remain, and it must log the
    // reason line alone.
    log_->clear();
    QZAudioSourceAVAudio::create(path, manager_);
    EXPECT_EQ(*log_, std::vector<std::string>{reasonLine});
}

INSTANTIATE_TEST_SUITE_P(
    Files, QZOpenALBufferUnreadableTest,
    testing::Values(UnreadableSoundCase{"Folder", [](const std::string& path) { fs::create_directories(path); },
                                        "it is a folder"},
                    UnreadableSoundCase{"LinkLoop",
                                        [](const std::string& path) { fs::create_symlink("bad.wav", path); },
                                        "it cannot be opened (Too many levels of symbolic links)"}),
    [](const testing::TestParamInfo<UnreadableSoundCase>& info) { return std::string(info.param.name); });

// framesThatFit(declaredFrames, bytesPerFrame, capBytes) must equal expected. The cases require
// the smaller of declaredFrames and capBytes / bytesPerFrame, and 0 for a count that is not
// positive or for 0 bytes per frame.
struct FitCase {
    const char* name;
    int64_t declaredFrames;
    size_t bytesPerFrame;
    size_t capBytes;
    int64_t expected;
};

// ctest shows the case name only.
[[maybe_unused]] void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

// There is no base fixture because this is pure arithmetic that needs no device, log or files.
class QZOpenALBufferFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(QZOpenALBufferFitTest, ComputesTheFramesThatFitWithoutWrapping)
{
    const FitCase& c = GetParam();
    EXPECT_EQ(QZOpenALBuffer::framesThatFit(c.declaredFrames, c.bytesPerFrame, c.capBytes), c.expected);
}

constexpr size_t kCap = QZOpenALBuffer::kMaxDecodedBytes;

INSTANTIATE_TEST_SUITE_P(
    Sizes, QZOpenALBufferFitTest,
    testing::Values(FitCase{"Small", 11025, 2, kCap, 11025},
                    // 0x40000001 frames of 4 bytes is 4 bytes in 32 bits.
                    FitCase{"ProductWrapsIn32Bits", 0x40000001, 4, kCap, static_cast<int64_t>(kCap / 4)},
                    FitCase{"Beyond32BitFrames", (int64_t(1) << 32) + 10, 4, kCap, static_cast<int64_t>(kCap / 4)},
                    FitCase{"LargestDeclared", std::numeric_limits<int64_t>::max(), 4,
                            std::numeric_limits<size_t>::max(),
                            static_cast<int64_t>(std::numeric_limits<size_t>::max() / 4)},
                    FitCase{"ExactlyTheCap", static_cast<int64_t>(kCap / 2), 2, kCap, static_cast<int64_t>(kCap / 2)},
                    FitCase{"Zero", 0, 2, kCap, 0}, FitCase{"Negative", -5, 2, kCap, 0},
                    FitCase{"NoBytesPerFrame", 100, 0, kCap, 0}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(QZOpenALBufferTest, AHeaderThatClaimsMoreThanTheFileHoldsDecodesWhatIsThere)
{
    std::string path = dir_ + "/liar.wav";
    writeToneWav(path, 1, 8000, 1000);
    // Both the RIFF size and the data chunk size claim nearly 2 GiB.
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t huge = 0x7FFFFFF0u;
        // In the canonical 44-byte WAV header, offset 4 is the RIFF size and offset 40 is the data
        // chunk size.
        file.seekp(4);
        file.write(reinterpret_cast<const char*>(&huge), 4);
        file.seekp(40);
        file.write(reinterpret_cast<const char*>(&huge), 4);
    }
    auto data = QZOpenALBuffer::getAudioData(path);
    // Refusing the file is acceptable. If it decodes, it must yield no more than the 1000 samples
    // actually written.
    if (data) {
        EXPECT_LE(data->samples.size(), 1000u);
        EXPECT_EQ(data->size, static_cast<int32_t>(data->samples.size() * 2));
    }
}

} // namespace
