#pragma once

#include <memory>

// Textures by full path, not held. One object at a time, made on the first
// request and not held by the class.
class QZSharedTextureCache {
public:
    static std::shared_ptr<QZSharedTextureCache> instance();

    // Lets lazy textures unbound for longer than the given seconds release
    // their GL storage; the next use loads them again.
    void releaseStoragesOlderThan(double seconds);

private:
    QZSharedTextureCache() = default;
};
