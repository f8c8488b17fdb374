/*
 * Maps each path to a weak reference and a raw pointer of its texture, so the cache never keeps a
 * texture alive. The raw pointer lets a dying texture remove only its own entry. The two
 * conversion tables are function-local statics built on first use.
 */
#include "canvas/texture/QZSharedTextureCache.h"

#include "canvas/texture/QZTexture.h"
#include "host/QZSharedInstance.h"

#include "platform/runloop/Clock.h"

#include <array>
#include <vector>

namespace {

using Table = std::array<uint8_t, QZSharedTextureCache::kTableSize>;

Table makePremultiplyTable()
{
    Table table{};
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned color = 0; color < 256; ++color)
            table[alpha * 256 + color] = static_cast<uint8_t>((alpha * color + 254) / 255);
    }
    return table;
}

Table makeUnPremultiplyTable()
{
    Table table{};
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned color = 0; color < 256; ++color)
            table[alpha * 256 + color] = static_cast<uint8_t>(alpha == 0 ? color : (color * 255 / alpha) & 0xFF);
    }
    return table;
}

} // namespace

std::shared_ptr<QZSharedTextureCache> QZSharedTextureCache::instance()
{
    return QZSharedInstance<QZSharedTextureCache>::get([] { return std::shared_ptr<QZSharedTextureCache>(new QZSharedTextureCache()); });
}

QZSharedTextureCache::QZSharedTextureCache()
{
    textures_.reserve(8);
}

QZSharedTextureCache::~QZSharedTextureCache() = default;

std::shared_ptr<QZTexture> QZSharedTextureCache::textureForPath(const std::string& path) const
{
    auto found = textures_.find(path);
    if (found == textures_.end())
        return nullptr;
    return found->second.weak.lock();
}

void QZSharedTextureCache::addTexture(const std::string& path, const std::shared_ptr<QZTexture>& texture)
{
    if (!texture)
        return;
    // Any entry already under the same path is replaced.
    textures_[path] = Entry{texture.get(), texture};
}

void QZSharedTextureCache::removeTexture(const std::string& path, const QZTexture* texture)
{
    auto found = textures_.find(path);
    // The pointer check keeps a newer texture entered under the same path when an older one goes.
    if (found != textures_.end() && found->second.texture == texture)
        textures_.erase(found);
}

const uint8_t* QZSharedTextureCache::premultiplyTable()
{
    static const Table table = makePremultiplyTable();
    return table.data();
}

const uint8_t* QZSharedTextureCache::unPremultiplyTable()
{
    static const Table table = makeUnPremultiplyTable();
    return table.data();
}

void QZSharedTextureCache::releaseStoragesOlderThan(double seconds)
{
    const double now = platform::Clock::now();
    // Held while the loop runs: a texture released here must not erase
    // entries under the iteration.
    std::vector<std::shared_ptr<QZTexture>> live;
    live.reserve(textures_.size());
    for (const auto& [path, entry] : textures_) {
        // Expired entries are skipped. A texture without storage reports lastUsed 0, so it always
        // counts as old, and its maybeReleaseStorage returns at once.
        if (auto texture = entry.weak.lock())
            live.push_back(std::move(texture));
    }
    for (const auto& texture : live) {
        if (now - texture->lastUsed() > seconds)
            texture->maybeReleaseStorage();
    }
}
