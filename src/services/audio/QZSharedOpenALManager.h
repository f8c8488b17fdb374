#pragma once

#include <AL/alc.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

class QZOpenALBuffer;

// The process's OpenAL device and context and the cache of decoded buffers.
// One object at a time, made on the first request and not held by the
// class; the script view keeps it alive. The device opens at first use;
// without a device there is no context, and every OpenAL call of the sources
// has no effect.
//
// The cache maps full file paths to buffers without holding them: a buffer
// is found while some source holds it. It is reached from the background
// queue (look-ups, insertions) and from the main thread (a buffer's last
// holder removing its entry), under one lock.
class QZSharedOpenALManager : public std::enable_shared_from_this<QZSharedOpenALManager> {
public:
    // Any thread.
    static std::shared_ptr<QZSharedOpenALManager> instance();
    ~QZSharedOpenALManager();
    QZSharedOpenALManager(const QZSharedOpenALManager&) = delete;
    QZSharedOpenALManager& operator=(const QZSharedOpenALManager&) = delete;

    // Opens the device and makes a current context on it at the first call.
    // True when there is a context to play on. Any thread.
    bool openDevice();
    bool hasContext() const;

    // The live cached buffer of a path, holding it; none when there is none
    // or its last holder is letting it go.
    std::shared_ptr<QZOpenALBuffer> findBuffer(const std::string& path);
    // Enters a buffer under its path unless a live one is there already;
    // returns the one that is cached afterwards.
    std::shared_ptr<QZOpenALBuffer> insertBuffer(const std::shared_ptr<QZOpenALBuffer>& buffer);
    // Removes the entry of a path only while it is this buffer.
    void removeBuffer(const std::string& path, const QZOpenALBuffer* buffer);
    size_t cachedBufferCount() const;

    // Tests: the device name asked for by managers made from now on (none:
    // the default device). A name no driver knows gives no device.
    static void setDeviceNameForTesting(std::optional<std::string> name);

private:
    QZSharedOpenALManager() { buffers_.reserve(8); }

    struct CacheEntry {
        std::weak_ptr<QZOpenALBuffer> buffer;
        const QZOpenALBuffer* identity = nullptr; // the entry's buffer, for removal
    };

    mutable std::mutex deviceMutex_;
    ALCcontext* context_ = nullptr;
    ALCdevice* device_ = nullptr;
    bool deviceTried_ = false;
    std::optional<std::string> deviceName_;

    mutable std::mutex cacheMutex_;
    std::unordered_map<std::string, CacheEntry> buffers_;
};
