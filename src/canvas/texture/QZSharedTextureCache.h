#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class QZTexture;

// The one texture cache: the texture made from each file path or URL, not
// held, so that images of the same source share one texture; on a memory
// warning lazy textures unbound for a while give back their GL storage. One
// object at a time, made on the first request and not held by the class.
// Main thread only, except the two tables, which any thread may read.
class QZSharedTextureCache {
public:
    static constexpr size_t kTableSize = 65536;

    static std::shared_ptr<QZSharedTextureCache> instance();
    ~QZSharedTextureCache();

    QZSharedTextureCache(const QZSharedTextureCache&) = delete;
    QZSharedTextureCache& operator=(const QZSharedTextureCache&) = delete;

    // The live texture entered under the path, or none.
    std::shared_ptr<QZTexture> textureForPath(const std::string& path) const;
    void addTexture(const std::string& path, const std::shared_ptr<QZTexture>& texture);
    // Removes the entry only when it still names this texture.
    void removeTexture(const std::string& path, const QZTexture* texture);
    size_t count() const { return textures_.size(); }

    // Indexed by alpha x 256 + colour. Premultiply: alpha x colour / 255
    // rounded up. Unpremultiply: colour x 255 / alpha (low 8 bits), the
    // colour itself for alpha 0. Built once for the process on first use and
    // never changed, so the background loads may read them too.
    static const uint8_t* premultiplyTable();
    static const uint8_t* unPremultiplyTable();

    // Lets every cached texture last bound more than the given seconds ago
    // release its storage (lazy textures only, and never the one bound to
    // GL_TEXTURE_2D now). A texture bound exactly that long ago stays.
    void releaseStoragesOlderThan(double seconds);

private:
    QZSharedTextureCache();

    struct Entry {
        const QZTexture* texture = nullptr;
        std::weak_ptr<QZTexture> weak;
    };
    std::unordered_map<std::string, Entry> textures_;
};
