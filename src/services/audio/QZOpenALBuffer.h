#pragma once

#include <AL/al.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QZSharedOpenALManager;

// One sound file decoded whole into an OpenAL buffer of 16-bit PCM, shared
// by every OpenAL source of its path through the manager's cache. A file
// that cannot be decoded gives a silent buffer (id 0, duration 0).
//
// The buffer remembers its manager without holding it: once that manager
// (and with it the device) is gone, the id may name another device's buffer,
// so the buffer leaves it alone.
class QZOpenALBuffer {
public:
    // The decoded samples of a whole file.
    struct AudioData {
        std::vector<int16_t> samples; // interleaved
        ALenum format = AL_FORMAT_MONO16;
        int32_t size = 0; // bytes of the decoded frames
        int32_t sampleRate = 0;
        float duration = 0;
    };

    // A decoded sound never takes more memory than this; longer files keep
    // their beginning.
    static constexpr size_t kMaxDecodedBytes = size_t(128) << 20;

    // The cached buffer of a full path, or a new one (decoded outside the
    // cache's lock) entered in the cache. The caller holds what it gets.
    // Any thread.
    static std::shared_ptr<QZOpenALBuffer> cachedBufferWithPath(const std::shared_ptr<QZSharedOpenALManager>& manager,
                                                                const std::string& path);

    // Decodes the file and fills an OpenAL buffer with it; an empty path
    // gives a silent buffer without looking for any file.
    QZOpenALBuffer(std::string path, const std::shared_ptr<QZSharedOpenALManager>& manager);
    ~QZOpenALBuffer();
    QZOpenALBuffer(const QZOpenALBuffer&) = delete;
    QZOpenALBuffer& operator=(const QZOpenALBuffer&) = delete;

    ALuint bufferId() const { return bufferId_.load(); }
    float duration() const { return duration_.load(); }
    ALenum format() const { return format_; }
    int32_t size() const { return size_; }
    int32_t sampleRate() const { return sampleRate_; }
    const std::string& path() const { return path_; }
    // The manager whose device owns bufferId, when it is still there.
    std::shared_ptr<QZSharedOpenALManager> manager() const { return manager_.lock(); }

    // Whole-file decode to 16-bit interleaved PCM at the file's rate. Every
    // failing step logs its message and gives none.
    static std::optional<AudioData> getAudioData(const std::string& path);

    // How many of a file's declared frames fit within capBytes at
    // bytesPerFrame (0 for nonsense input). Computed in 64 bits, whatever
    // the header claims.
    static int64_t framesThatFit(int64_t declaredFrames, size_t bytesPerFrame, size_t capBytes);

private:
    std::atomic<ALuint> bufferId_{0};
    ALenum format_ = AL_FORMAT_MONO16;
    int32_t size_ = 0;
    int32_t sampleRate_ = 0;
    std::string path_;
    std::atomic<float> duration_{0};
    std::weak_ptr<QZSharedOpenALManager> manager_;
};
