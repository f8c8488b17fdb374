#pragma once

#include "canvas/texture/QZTextureLoader.h"
#include "canvas/texture/QZTextureParams.h"

#include "platform/media/Bitmap.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
class Operation;
class OperationQueue;
} // namespace platform

class QZSharedTextureCache;
class QZTextureStorage;

// Every image, canvas, gradient, pattern, glyph atlas and WebGL texture: a
// GL texture (held in a QZTextureStorage that several textures may share)
// with its pixel size, format, content scale, wanted sampling parameters
// and, for render targets, the framebuffer that draws into it.
//
// Textures of local files are lazy: the file is read at the first use, and
// the GL memory may be given back and rebuilt from the file later. URLs and
// data URIs are fetched and decoded on a background queue and uploaded on
// the main thread. Main thread only, with a context of the shared group
// current.
class QZTexture : public std::enable_shared_from_this<QZTexture> {
public:
    // How a completion reaches the main queue; none means
    // platform::OperationQueue::main() directly. A script binding passes the
    // view's addMainQueueOperation so that teardown cancels it. Always
    // called on the main thread.
    using MainQueueAdder = std::function<void(std::shared_ptr<platform::Operation>)>;

    // The texture of a source through the cache (a "data:" URI never is
    // cached). The completion goes to the main queue once the texture is
    // ready: at once for local files (read at first use), after the upload
    // for fetched ones, and after a pending upload for a cached texture.
    static std::shared_ptr<QZTexture> cachedTextureWithPath(const std::string& path,
                                                            const std::shared_ptr<platform::OperationQueue>& queue,
                                                            std::shared_ptr<platform::Operation> completion,
                                                            const MainQueueAdder& addToMainQueue = nullptr);
    // The same without the cache. "http:", "https:" and "data:" sources are
    // fetched and decoded on the queue (on the calling thread without one)
    // and uploaded on the main thread; other paths are lazy files.
    static std::shared_ptr<QZTexture> createWithPath(const std::string& path,
                                                     const std::shared_ptr<platform::OperationQueue>& queue,
                                                     std::shared_ptr<platform::Operation> completion,
                                                     const MainQueueAdder& addToMainQueue = nullptr);
    // Reads the file (or URL) now and uploads it.
    static std::shared_ptr<QZTexture> createWithPath(const std::string& path);
    // No storage until WebGL first writes into it.
    static std::shared_ptr<QZTexture> createEmptyForWebGL();
    // Uninitialised storage of the size and format.
    static std::shared_ptr<QZTexture> createWithWidth(int width, int height, GLenum format = GL_RGBA);
    // RGBA pixels, width x height x 4 bytes, top row first (premultiplied
    // where the 2D renderer draws them).
    static std::shared_ptr<QZTexture> createWithWidth(int width, int height, std::span<const uint8_t> rgba);
    // width x scale by height x scale pixels (single precision, truncated)
    // that the framebuffer renders into; the caller attaches the storage.
    static std::shared_ptr<QZTexture> createAsRenderTarget(int width, int height, GLuint fbo, float contentScale);
    // A platform image (the picker's): scale 2 on a scale-2 screen.
    static std::shared_ptr<QZTexture> createWithImage(const platform::Bitmap& image);

    // Shares this texture's storage; a render target's copy takes a
    // snapshot of the current pixels instead. A copy is never cached or
    // dynamic.
    std::shared_ptr<QZTexture> copy();

    ~QZTexture();
    QZTexture(const QZTexture&) = delete;
    QZTexture& operator=(const QZTexture&) = delete;

    // Size in pixels; a lazy texture whose size is not known yet loads first.
    int16_t width();
    int16_t height();
    float contentScale();
    void setContentScale(float scale) { contentScale_ = scale; }

    GLenum format() const { return format_; }
    bool lazyLoaded() const { return lazyLoaded_; }
    bool isCompressed() const { return isCompressed_; }
    bool isCached() const { return cached_; }
    bool dimensionsKnown() const { return dimensionsKnown_; }
    bool drawFlippedY() const { return drawFlippedY_; }
    void setDrawFlippedY(bool flipped) { drawFlippedY_ = flipped; }
    bool isDynamic() const { return fbo_ != 0; }
    GLuint fbo() const { return fbo_; }
    const std::string& fullPath() const { return fullPath_; }
    const std::shared_ptr<QZTextureStorage>& textureStorage() const { return textureStorage_; }
    // A background load has not been uploaded yet.
    bool isLoadPending() const { return loadCallback_ != nullptr; }

    // Loads a lazy texture without storage; then the GL name, 0 without one.
    GLuint textureId();
    // Uptime at the storage's last bind; 0 without storage.
    double lastUsed() const;

    // The wanted sampling parameters (min/mag filter, wrap S/T); other names
    // give 0 and are ignored. GL sees them at the next bind.
    GLint getParam(GLenum name) const;
    void setParam(GLenum name, GLint value);
    const QZTextureParams& params() const { return params_; }

    // Loads a lazy texture without storage, then binds the storage with the
    // wanted parameters; nothing is bound without storage.
    void bindToTarget(GLenum target);
    // The 2D renderer's bind: both filters set to the value, GL_TEXTURE_2D.
    void bindWithFilter(GLint filter);

    // A fresh storage holding the pixels (none: uninitialised) in the format,
    // rows of width pixels, unsigned bytes; compressed textures take the
    // whole PVR file. The target's binding is restored afterwards.
    void createWithPixels(std::span<const uint8_t> pixels, GLenum format, GLenum target = GL_TEXTURE_2D);
    // Drops the own storage and takes the other's (shared, not copied) with
    // its size, format, scale and source; the parameters stay this one's.
    void createWithTexture(const QZTexture& other);
    // Before WebGL writes: a shared image storage is copied (keepPixels) or
    // let go, and a texture without storage gets an empty mutable one.
    void ensureMutableKeepPixels(bool keepPixels, GLenum target);
    // Lazy textures only: gives the storage back unless it is bound to
    // GL_TEXTURE_2D now; the next use reads the file again.
    void maybeReleaseStorage();

    // Replaces a rectangle of level 0 with rows of w pixels in the texture's
    // format; the GL_TEXTURE_2D binding is restored afterwards.
    void updateWithPixels(std::span<const uint8_t> pixels, int x, int y, int width, int height);
    // Level 0 read back in the texture's format, row 0 first as uploaded;
    // empty without storage.
    std::vector<uint8_t> pixels();
    // The pixels as a premultiplied RGBA platform image with the content scale.
    platform::Bitmap image();

    // GL_MAX_TEXTURE_SIZE of the current context (0 without one).
    static int maxTextureSize();

private:
    QZTexture() = default;
    static std::shared_ptr<QZTexture> make();

    void startQueuedLoad(const std::shared_ptr<platform::OperationQueue>& queue,
                         std::shared_ptr<platform::Operation> completion, const MainQueueAdder& addToMainQueue);
    static void addToMainQueue(const MainQueueAdder& adder, std::shared_ptr<platform::Operation> operation);
    void loadLazilyIfNeeded();
    void loadFromPathNow();
    QZTextureLoader::Options loadOptions() const;
    void takeLoadResult(QZTextureLoader::Result& result);
    void finishQueuedLoad(QZTextureLoader::Result& result);
    void refuseOversized(int limit);
    void refuseOverBudget(int width, int height);
    void initWithSize(int width, int height);
    void uploadCompressedPixels(std::span<const uint8_t> file, GLenum target);
    void adoptStorage(std::shared_ptr<QZTextureStorage> storage);
    void enterCache(const std::shared_ptr<QZSharedTextureCache>& cache);

    bool cached_ = false;
    bool drawFlippedY_ = false;
    bool isCompressed_ = false;
    bool lazyLoaded_ = false;
    bool dimensionsKnown_ = false;
    // The file was read and gave no pixels (undecodable, or refused for its
    // size): lazy loads stop trying.
    bool loadRefused_ = false;
    int16_t width_ = 0;
    int16_t height_ = 0;
    std::string fullPath_;
    std::shared_ptr<QZTextureStorage> textureStorage_;
    GLenum format_ = 0;
    GLuint fbo_ = 0;
    float contentScale_ = 1;
    QZTextureParams params_;
    std::shared_ptr<platform::Operation> loadCallback_;
    std::weak_ptr<QZSharedTextureCache> cache_; // where it is entered, not held
    std::string cacheKey_;
};
