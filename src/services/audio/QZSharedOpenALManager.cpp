#include "services/audio/QZSharedOpenALManager.h"

#include "host/QZSharedInstance.h"
#include "services/audio/QZOpenALBuffer.h"
#include "platform/Log.h"

namespace {

// The shared slot is asked for from the main thread (the script view) and
// from the background queue (audio loads).
std::mutex& instanceMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex& testDeviceNameMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& testDeviceName()
{
    static std::optional<std::string> name;
    return name;
}

} // namespace

std::shared_ptr<QZSharedOpenALManager> QZSharedOpenALManager::instance()
{
    std::lock_guard lock(instanceMutex());
    return QZSharedInstance<QZSharedOpenALManager>::get([] {
        std::shared_ptr<QZSharedOpenALManager> manager(new QZSharedOpenALManager());
        std::lock_guard nameLock(testDeviceNameMutex());
        manager->deviceName_ = testDeviceName();
        return manager;
    });
}

void QZSharedOpenALManager::setDeviceNameForTesting(std::optional<std::string> name)
{
    std::lock_guard lock(testDeviceNameMutex());
    testDeviceName() = std::move(name);
}

QZSharedOpenALManager::~QZSharedOpenALManager()
{
    // The shared slot holds no reference: it is empty from here on.
    {
        std::lock_guard lock(cacheMutex_);
        buffers_.clear();
    }
    std::lock_guard lock(deviceMutex_);
    if (context_) {
        if (alcGetCurrentContext() == context_)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) {
        alcCloseDevice(device_);
        device_ = nullptr;
    }
}

bool QZSharedOpenALManager::openDevice()
{
    std::lock_guard lock(deviceMutex_);
    if (deviceTried_)
        return context_ != nullptr;
    deviceTried_ = true;
    device_ = alcOpenDevice(deviceName_ ? deviceName_->c_str() : nullptr);
    if (device_)
        context_ = alcCreateContext(device_, nullptr);
    if (!context_) {
        // The one word on it: sources stay silent and still end on time.
        platform::Log::line("Audio: no sound device could be opened; playing on without sound.");
        return false;
    }
    alcMakeContextCurrent(context_);
    return true;
}

bool QZSharedOpenALManager::hasContext() const
{
    std::lock_guard lock(deviceMutex_);
    return context_ != nullptr;
}

std::shared_ptr<QZOpenALBuffer> QZSharedOpenALManager::findBuffer(const std::string& path)
{
    std::lock_guard lock(cacheMutex_);
    auto it = buffers_.find(path);
    if (it == buffers_.end())
        return nullptr;
    // lock() fails once the last holder has started letting go, so a buffer
    // on its way out is never handed back.
    return it->second.buffer.lock();
}

std::shared_ptr<QZOpenALBuffer> QZSharedOpenALManager::insertBuffer(const std::shared_ptr<QZOpenALBuffer>& buffer)
{
    if (!buffer)
        return nullptr;
    std::lock_guard lock(cacheMutex_);
    CacheEntry& entry = buffers_[buffer->path()];
    if (auto existing = entry.buffer.lock())
        return existing;
    entry.buffer = buffer;
    entry.identity = buffer.get();
    return buffer;
}

void QZSharedOpenALManager::removeBuffer(const std::string& path, const QZOpenALBuffer* buffer)
{
    std::lock_guard lock(cacheMutex_);
    auto it = buffers_.find(path);
    if (it != buffers_.end() && it->second.identity == buffer)
        buffers_.erase(it);
}

size_t QZSharedOpenALManager::cachedBufferCount() const
{
    std::lock_guard lock(cacheMutex_);
    return buffers_.size();
}
