/*
 * Wraps a GL texture as shared QZTextureStorage plus size, format, content scale, sampling
 * parameters and source path. Factories either upload given pixels at once, or load remote and
 * data URIs on a background queue and finish on the main thread. Local files are marked lazy
 * instead, so the first call that needs size or storage reads the file. Uploads go through
 * createWithPixels, or uploadCompressedPixels for PVR files, and pixels reads back through a
 * framebuffer. Cached textures enter QZSharedTextureCache; the cache may release their storage,
 * and they then reload lazily.
 */
#include "canvas/texture/QZTexture.h"

#include "canvas/QZGLState.h"
#include "canvas/texture/QZBytesPerPixel.h"
#include "canvas/texture/QZPVRFile.h"
#include "canvas/texture/QZPVRTCDecoder.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZPixelStoreScope.h"
#include "canvas/texture/QZSharedTextureCache.h"
#include "platform/media/ImageDecoder.h"
#include "canvas/texture/QZTextureStorage.h"
#include "host/QZNumber.h"

#include "platform/media/Bitmap.h"
#include "platform/Log.h"
#include "platform/runloop/Operation.h"
#include "platform/runloop/OperationQueue.h"
#include "platform/runloop/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/net/Url.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// Width and height are kept as int16_t, so neither may exceed this.
constexpr int kSizeFieldLimit = INT16_MAX;

// Negative results become 0.
int16_t sizeField(double value)
{
    return std::max<int16_t>(QZCheckedInteger<int16_t>(value), 0);
}

// Formats a GL enum for logs, so GL_RGBA reads 0x1908.
std::string hexName(GLenum value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// What a background load hands to its main-thread upload step: the texture
// and the caller's completion. Textures touch GL and the cache when they
// go, and the adder may hold script-view objects, so whatever thread drops
// the last hold, the release itself happens on the main thread.
struct Delivery {
    std::shared_ptr<QZTexture> texture;
    std::shared_ptr<platform::Operation> completion;
    QZTexture::MainQueueAdder addToMainQueue;
};

// Off the main thread, the destructor moves the delivery into a task handed to the main run loop.
// The last hold on the texture, the completion and the adder is then released with that task
// rather than on this thread. On the main thread the delivery goes at once.
class MainThreadHold {
public:
    explicit MainThreadHold(Delivery delivery) : delivery_(std::make_shared<Delivery>(std::move(delivery))) {}
    ~MainThreadHold()
    {
        if (!platform::RunLoop::main().isCurrentThreadMain())
            platform::RunLoop::main().invoke([delivery = std::move(delivery_)] {});
    }
    MainThreadHold(const MainThreadHold&) = delete;
    MainThreadHold& operator=(const MainThreadHold&) = delete;

    const Delivery& delivery() const { return *delivery_; }

private:
    std::shared_ptr<Delivery> delivery_;
};

// The upload step of a background load; filled on the queue's thread before
// the step's operation is put on the main queue.
struct PendingUpload {
    std::mutex mutex;
    std::function<void()> step;
};

} // namespace

// Making textures.

std::shared_ptr<QZTexture> QZTexture::make()
{
    // Textures always live in a shared_ptr, since enterCache and startQueuedLoad call
    // shared_from_this.
    return std::shared_ptr<QZTexture>(new QZTexture());
}

// A caller-supplied adder takes the place of the main operation queue.
void QZTexture::addToMainQueue(const MainQueueAdder& adder, std::shared_ptr<platform::Operation> operation)
{
    if (adder)
        adder(std::move(operation));
    else
        platform::OperationQueue::main().addOperation(std::move(operation));
}

std::shared_ptr<QZTexture> QZTexture::cachedTextureWithPath(const std::string& path,
                                                            const std::shared_ptr<platform::OperationQueue>& queue,
                                                            std::shared_ptr<platform::Operation> completion,
                                                            const MainQueueAdder& adder)
{
    // Data URIs bypass the cache and are never shared.
    if (QZTextureLoader::isDataUri(path))
        return createWithPath(path, queue, std::move(completion), adder);

    std::shared_ptr<QZSharedTextureCache> cache = QZSharedTextureCache::instance();
    if (std::shared_ptr<QZTexture> existing = cache->textureForPath(path)) {
        // loadCallback_ is reset once the upload has run, so a request arriving after that
        // completes without waiting.
        if (completion) {
            // A second request for a pending load completes after its upload.
            if (existing->loadCallback_)
                completion->addDependency(existing->loadCallback_);
            addToMainQueue(adder, std::move(completion));
        }
        return existing;
    }
    // The new texture enters the cache at once, before its load finishes, so later requests find
    // it and wait on it.
    std::shared_ptr<QZTexture> texture = createWithPath(path, queue, std::move(completion), adder);
    texture->enterCache(cache);
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createWithPath(const std::string& path,
                                                     const std::shared_ptr<platform::OperationQueue>& queue,
                                                     std::shared_ptr<platform::Operation> completion,
                                                     const MainQueueAdder& adder)
{
    std::shared_ptr<QZTexture> texture = make();
    texture->fullPath_ = path;
    if (QZTextureLoader::isRemoteUrl(path) || QZTextureLoader::isDataUri(path)) {
        texture->startQueuedLoad(queue, std::move(completion), adder);
        return texture;
    }
    // Local files are read at the first use.
    texture->lazyLoaded_ = true;
    texture->format_ = GL_RGBA;
    // There is nothing to wait for here, so the completion is queued before the file is ever read.
    if (completion)
        addToMainQueue(adder, std::move(completion));
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createWithPath(const std::string& path)
{
    std::shared_ptr<QZTexture> texture = make();
    texture->fullPath_ = path;
    // Reads and uploads the file before returning.
    texture->loadFromPathNow();
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createEmptyForWebGL()
{
    std::shared_ptr<QZTexture> texture = make();
    texture->params_ = QZTextureParams::linearRepeated();
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createWithWidth(int width, int height, GLenum format)
{
    std::shared_ptr<QZTexture> texture = make();
    texture->initWithSize(width, height);
    // An empty span uploads null data, so GL allocates storage without filling it.
    texture->createWithPixels({}, format);
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createWithWidth(int width, int height, std::span<const uint8_t> rgba)
{
    std::shared_ptr<QZTexture> texture = make();
    texture->initWithSize(width, height);
    texture->createWithPixels(rgba, GL_RGBA);
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createAsRenderTarget(int width, int height, GLuint fbo, float contentScale)
{
    // Sizes are points times the scale: 100 x 50 at scale 2 gives a 200 x 100 texture.
    const float pixelWidth = static_cast<float>(width) * contentScale;
    const float pixelHeight = static_cast<float>(height) * contentScale;
    std::shared_ptr<QZTexture> texture = make();
    texture->initWithSize(sizeField(pixelWidth), sizeField(pixelHeight));
    texture->createWithPixels({}, GL_RGBA);
    // fbo_ lets pixels read through the render target's own framebuffer.
    texture->fbo_ = fbo;
    texture->contentScale_ = contentScale;
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::createWithImage(const platform::Bitmap& image)
{
    std::shared_ptr<QZTexture> texture = make();
    // Any screen scale other than exactly 2 counts as 1, so a scale-3 screen gives 1.
    texture->contentScale_ = platform::Screen::main().scale() == 2.0f ? 2.0f : 1.0f;
    texture->initWithSize(image.width, image.height);
    const size_t needed = static_cast<size_t>(texture->width_) * static_cast<size_t>(texture->height_) * 4;
    // A short buffer is logged, and the texture is returned without storage.
    if (image.rgba.size() < needed) {
        platform::Log::line("Error: an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                            " pixels came with only " + std::to_string(image.rgba.size()) + " bytes.");
        return texture;
    }
    std::vector<uint8_t> pixels(image.rgba.begin(), image.rgba.begin() + static_cast<std::ptrdiff_t>(needed));
    // The texture holds premultiplied colours, so a straight image is converted in the copy first.
    if (!image.premultiplied)
        QZPixelHelpers::premultiplyPixels(pixels.data(), pixels.data(), pixels.size(), GL_RGBA);
    texture->createWithPixels(pixels, GL_RGBA);
    return texture;
}

std::shared_ptr<QZTexture> QZTexture::copy()
{
    std::shared_ptr<QZTexture> texture = make();
    // The copy starts by sharing this texture's storage.
    texture->createWithTexture(*this);
    texture->isCompressed_ = isCompressed_;
    if (isDynamic() && !isCompressed_) {
        // A render target draws on: the copy keeps what it shows now.
        const std::vector<uint8_t> snapshot = pixels();
        // The copy is no longer lazy, so the cache cannot drop the snapshot and reload the file in
        // its place.
        texture->lazyLoaded_ = false;
        texture->createWithPixels(snapshot, format_);
    }
    texture->params_ = params_;
    return texture;
}

QZTexture::~QZTexture()
{
    if (!cached_)
        return;
    // cache_ is weak, so a cache that is already gone is not touched.
    if (std::shared_ptr<QZSharedTextureCache> cache = cache_.lock())
        cache->removeTexture(cacheKey_, this);
}

void QZTexture::initWithSize(int width, int height)
{
    width_ = sizeField(width);
    height_ = sizeField(height);
    dimensionsKnown_ = true;
}

void QZTexture::enterCache(const std::shared_ptr<QZSharedTextureCache>& cache)
{
    cache->addTexture(fullPath_, shared_from_this());
    cache_ = cache;
    // The key is kept apart from fullPath_, which createWithTexture can overwrite, so the
    // destructor removes the entry this call made.
    cacheKey_ = fullPath_;
    cached_ = true;
}

// Loading.

QZTextureLoader::Options QZTexture::loadOptions() const
{
    QZTextureLoader::Options options;
    const int limit = maxTextureSize();
    // Uses the GL limit when it is between 1 and 32766, and 32767 otherwise: 4096 stays 4096,
    // while a reported 0 gives 32767.
    options.maxDimension = limit > 0 && limit < kSizeFieldLimit ? limit : kSizeFieldLimit;
    options.screenScale = platform::Screen::main().scale();
    return options;
}

void QZTexture::startQueuedLoad(const std::shared_ptr<platform::OperationQueue>& queue,
                                std::shared_ptr<platform::Operation> completion, const MainQueueAdder& adder)
{
    // upload is shared between the main-thread operation and the queued load. The load fills in
    // step under the mutex, and loadCallback_ takes it out under the same mutex and runs it.
    auto upload = std::make_shared<PendingUpload>();
    loadCallback_ = platform::Operation::create([upload] {
        std::function<void()> step;
        {
            std::lock_guard lock(upload->mutex);
            step = std::move(upload->step);
        }
        if (step)
            step();
    });
    // The completion runs after the upload step, whoever adds it and when.
    if (completion)
        completion->addDependency(loadCallback_);

    // The hold is kept first by the load and then by the step. It keeps the texture alive until
    // the upload step has run, and makes the final release happen on the main thread.
    auto hold = std::make_shared<MainThreadHold>(Delivery{shared_from_this(), std::move(completion), adder});
    auto load = [hold, path = fullPath_, options = loadOptions(), upload, loadCallback = loadCallback_] {
        // Only the result crosses threads; the texture's fields change in
        // the upload step, on the main thread.
        auto result = std::make_shared<QZTextureLoader::Result>(QZTextureLoader::loadPixelsFromPath(path, options));
        {
            std::lock_guard lock(upload->mutex);
            upload->step = [hold, result] {
                const Delivery& delivery = hold->delivery();
                delivery.texture->finishQueuedLoad(*result);
                if (delivery.completion)
                    addToMainQueue(delivery.addToMainQueue, delivery.completion);
            };
        }
        // The callback is queued only after step is set, so it finds the step waiting.
        platform::OperationQueue::main().addOperation(loadCallback);
    };
    // Without a queue the file is read on the calling thread, and the upload still waits for the
    // main queue.
    if (queue)
        queue->addOperation(std::move(load));
    else
        load();
}

void QZTexture::finishQueuedLoad(QZTextureLoader::Result& result)
{
    takeLoadResult(result);
    // Cleared so that later cache hits do not wait on a finished load.
    loadCallback_.reset();
}

void QZTexture::loadLazilyIfNeeded()
{
    // Only a lazy texture with no storage reads its file, which covers its first use and its first
    // use after maybeReleaseStorage. It never reads again after a refusal.
    if (lazyLoaded_ && !textureStorage_ && !loadRefused_)
        loadFromPathNow();
}

void QZTexture::loadFromPathNow()
{
    QZTextureLoader::Result result = QZTextureLoader::loadPixelsFromPath(fullPath_, loadOptions());
    // The sampling this texture wants outlives its storage: a reload after
    // a memory warning must not turn it back to the defaults.
    const QZTextureParams wanted = params_;
    takeLoadResult(result);
    // Params are put back only when the upload made storage; otherwise params_ stays as
    // takeLoadResult left it.
    if (wanted != QZTextureParams{} && textureStorage_)
        params_ = wanted;
}

void QZTexture::takeLoadResult(QZTextureLoader::Result& result)
{
    // Dimensions are recorded even when the pixels are refused, so width and height answer without
    // another read.
    if (result.dimensionsKnown) {
        width_ = sizeField(result.width);
        height_ = sizeField(result.height);
        dimensionsKnown_ = true;
    }
    if (result.contentScale)
        contentScale_ = *result.contentScale;
    if (result.hasPixels || result.tooLarge)
        isCompressed_ = result.isCompressed;
    // A file that cannot be decoded, or whose pixels were refused, gives
    // the same answer every time: it is not read again at each use.
    if (result.undecodable || result.tooLarge)
        loadRefused_ = true;
    // The budget check comes first, since an over-budget result is also too large. Either way, no
    // storage is left.
    if (result.tooLarge && result.overPixelBudget) {
        refuseOverBudget(result.width, result.height);
        return;
    }
    if (result.tooLarge) {
        refuseOversized(loadOptions().maxDimension);
        return;
    }
    if (result.hasPixels)
        createWithPixels(result.pixels, GL_RGBA);
}

void QZTexture::refuseOversized(int limit)
{
    textureStorage_.reset();
    params_ = QZTextureParams::linearClamped();
    const std::string shown = fullPath_.empty() ? "[Dynamic]" : platform::Url::redactedOnOneLine(fullPath_);
    platform::Log::line("Warning: Image " + shown + " larger than MAX_TEXTURE_SIZE (" + std::to_string(limit) + ")");
}

void QZTexture::refuseOverBudget(int width, int height)
{
    textureStorage_.reset();
    params_ = QZTextureParams::linearClamped();
    platform::Log::line("Warning: Image " + platform::Url::redactedOnOneLine(fullPath_) + " claims " +
                        std::to_string(width) + "x" + std::to_string(height) + " pixels, more than the " +
                        std::to_string(platform::ImageDecoder::kDefaultMaxPixels) + " an image may decode to");
}

// Size and state.

int16_t QZTexture::width()
{
    // Only a lazy texture whose size is still unknown reads its file here, and that read uploads
    // the pixels as well.
    if (lazyLoaded_ && !dimensionsKnown_ && !textureStorage_ && !loadRefused_)
        loadFromPathNow();
    return width_;
}

int16_t QZTexture::height()
{
    if (lazyLoaded_ && !dimensionsKnown_ && !textureStorage_ && !loadRefused_)
        loadFromPathNow();
    return height_;
}

float QZTexture::contentScale()
{
    if (lazyLoaded_ && !dimensionsKnown_ && !textureStorage_ && !loadRefused_)
        loadFromPathNow();
    return contentScale_;
}

GLuint QZTexture::textureId()
{
    loadLazilyIfNeeded();
    // Returns 0 when there is still no storage after the lazy load, for example after a refusal.
    return textureStorage_ ? textureStorage_->textureId() : 0;
}

double QZTexture::lastUsed() const
{
    // Returns 0 without storage.
    return textureStorage_ ? textureStorage_->lastBound() : 0;
}

GLint QZTexture::getParam(GLenum name) const
{
    switch (name) {
    case GL_TEXTURE_MIN_FILTER:
        return params_.minFilter;
    case GL_TEXTURE_MAG_FILTER:
        return params_.magFilter;
    case GL_TEXTURE_WRAP_S:
        return params_.wrapS;
    case GL_TEXTURE_WRAP_T:
        return params_.wrapT;
    default:
        return 0;
    }
}

// Only params_ changes; GL receives the values at the next bind, which passes params_ along.
// Unknown names are ignored, just as getParam answers 0 for them.
void QZTexture::setParam(GLenum name, GLint value)
{
    switch (name) {
    case GL_TEXTURE_MIN_FILTER:
        params_.minFilter = value;
        break;
    case GL_TEXTURE_MAG_FILTER:
        params_.magFilter = value;
        break;
    case GL_TEXTURE_WRAP_S:
        params_.wrapS = value;
        break;
    case GL_TEXTURE_WRAP_T:
        params_.wrapT = value;
        break;
    default:
        break;
    }
}

void QZTexture::bindToTarget(GLenum target)
{
    loadLazilyIfNeeded();
    if (textureStorage_)
        textureStorage_->bindToTarget(glTextureBindTarget(target), params_);
}

void QZTexture::bindWithFilter(GLint filter)
{
    // Loaded first, so that the fresh storage's defaults do not override
    // the filter asked for here.
    loadLazilyIfNeeded();
    params_.minFilter = filter;
    params_.magFilter = filter;
    if (textureStorage_)
        textureStorage_->bindToTarget(GL_TEXTURE_2D, params_);
}

// Storage.

void QZTexture::adoptStorage(std::shared_ptr<QZTextureStorage> storage)
{
    textureStorage_ = std::move(storage);
}

void QZTexture::createWithPixels(std::span<const uint8_t> pixels, GLenum format, GLenum target)
{
    // The old storage and params go first, so a refusal below leaves the texture empty rather than
    // showing the old pixels.
    textureStorage_.reset();
    params_ = QZTextureParams::linearClamped();

    const int limit = maxTextureSize();
    if (width_ > limit || height_ > limit) {
        refuseOversized(limit);
        return;
    }
    format_ = format;
    QZTextureBindingScope restoreBinding(target);

    // For a compressed texture, the span is the whole PVR file, not raw pixels.
    if (isCompressed_) {
        uploadCompressedPixels(pixels, target);
        return;
    }
    const size_t needed = static_cast<size_t>(width_) * static_cast<size_t>(height_) * bytesPerPixel(GL_UNSIGNED_BYTE, format);
    // Null data skips the length check, since GL then allocates without reading. A 64 x 32 RGBA
    // texture, for example, needs 8192 bytes.
    if (pixels.data() && pixels.size() < needed) {
        platform::Log::line("Error: " + std::to_string(pixels.size()) + " bytes of pixels for a " + std::to_string(width_) +
                            " x " + std::to_string(height_) + " texture that needs " + std::to_string(needed) + ".");
        return;
    }
    auto storage = std::make_shared<QZTextureStorage>(true);
    // The new storage is bound with the current params before the upload, so glTexImage2D fills
    // it.
    storage->bindToTarget(glTextureBindTarget(target), params_);
    {
        // Rows are tight with alignment 1, so an odd-width RGB row is read without padding.
        QZPixelStoreScope unpack(QZPixelStoreScope::Transfer::Upload);
        glTexImage2D(target, 0, static_cast<GLint>(format), width_, height_, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    }
    adoptStorage(std::move(storage));
}

void QZTexture::uploadCompressedPixels(std::span<const uint8_t> file, GLenum target)
{
    const std::optional<QZPVRFile::Header> header = QZPVRFile::readHeader(file.data(), file.size());
    const int bits = header ? QZPVRFile::bitsPerPixel(header->pixelFormat) : 0;
    // A missing or short header also gives 0 bits.
    if (bits == 0) {
        platform::Log::line("Warning: PVRTC Compressed Image " + platform::Url::redactedOnOneLine(fullPath_) +
                            " neither 2 nor 4 bits per pixel");
        return;
    }
    const std::optional<std::vector<QZPVRFile::Level>> levels = QZPVRFile::levels(*header, file.size());
    if (!levels) {
        platform::Log::line("Error Loading image " + platform::Url::redactedOnOneLine(fullPath_) + " - not found.");
        return;
    }
    // No PVRTC in this GL: every level is decoded here and uploaded as
    // RGBA8. All levels first, so a bad one leaves no half-made texture.
    std::vector<std::vector<uint8_t>> decoded;
    decoded.reserve(levels->size());
    for (const QZPVRFile::Level& level : *levels) {
        decoded.push_back(QZPVRTCDecoder::decode(file.data() + level.offset, level.size, level.width, level.height, bits));
        // Nothing has been uploaded yet, so returning here leaves the texture without storage.
        if (decoded.back().empty() && level.width && level.height) {
            platform::Log::line("Warning: PVRTC Compressed Image " + platform::Url::redactedOnOneLine(fullPath_) +
                                " is not a power of two in size");
            return;
        }
    }
    // Mipmap levels in the file allow mipmapped minifying, and this filter goes with the bind
    // below.
    if (header->mipmapCount != 0)
        params_.minFilter = GL_LINEAR_MIPMAP_LINEAR;

    auto storage = std::make_shared<QZTextureStorage>(true);
    storage->bindToTarget(glTextureBindTarget(target), params_);
    {
        QZPixelStoreScope unpack(QZPixelStoreScope::Transfer::Upload);
        // Level i of the file goes to GL level i, each half the size of the one before.
        for (size_t i = 0; i < levels->size(); ++i) {
            const QZPVRFile::Level& level = (*levels)[i];
            glTexImage2D(target, static_cast<GLint>(i), GL_RGBA, static_cast<GLsizei>(level.width),
                         static_cast<GLsizei>(level.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         decoded[i].empty() ? nullptr : decoded[i].data());
        }
    }
    adoptStorage(std::move(storage));
}

// The other texture's storage is shared, not copied, and sampling parameters are not taken here.
void QZTexture::createWithTexture(const QZTexture& other)
{
    textureStorage_.reset();
    format_ = other.format_;
    contentScale_ = other.contentScale_;
    fullPath_ = other.fullPath_;
    width_ = other.width_;
    height_ = other.height_;
    isCompressed_ = other.isCompressed_;
    lazyLoaded_ = other.lazyLoaded_;
    dimensionsKnown_ = other.dimensionsKnown_;
    textureStorage_ = other.textureStorage_;
}

void QZTexture::ensureMutableKeepPixels(bool keepPixels, GLenum target)
{
    // Storage that reports immutable() and is shared with another texture, as after copy, is
    // replaced by one of this texture's own before any change, so the change does not show in the
    // other. keepPixels decides whether the old contents are read back into the new storage. With
    // no storage at all, an empty mutable one is made.
    if (textureStorage_ && textureStorage_->immutable() && textureStorage_.use_count() > 1 && !isCompressed_) {
        if (keepPixels) {
            const std::vector<uint8_t> snapshot = pixels();
            createWithPixels(snapshot, format_, target);
        } else {
            textureStorage_.reset();
        }
    }
    if (!textureStorage_)
        textureStorage_ = std::make_shared<QZTextureStorage>(false);
}

void QZTexture::maybeReleaseStorage()
{
    // Only lazy textures can reload from their path, so only their storage may go.
    if (!lazyLoaded_ || !textureStorage_)
        return;
    // The bound texture may still be in use by a batch not yet drawn.
    if (static_cast<GLuint>(glInteger(GL_TEXTURE_BINDING_2D)) == textureStorage_->textureId())
        return;
    textureStorage_.reset();
}

// Pixels.

void QZTexture::updateWithPixels(std::span<const uint8_t> pixels, int x, int y, int width, int height)
{
    // Without storage, the update is dropped without a log.
    if (!textureStorage_)
        return;
    const uint32_t size = bytesPerPixel(GL_UNSIGNED_BYTE, format_);
    if (x < 0 || y < 0 || width < 0 || height < 0 || size == 0) {
        platform::Log::line("Error: texture update of " + std::to_string(width) + " x " + std::to_string(height) + " at " +
                            std::to_string(x) + ", " + std::to_string(y) + " in format " + hexName(format_) + " refused.");
        return;
    }
    // For example, 10 x 10 pixels in GL_LUMINANCE_ALPHA need 10 x 10 x 2 = 200 bytes.
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height) * size;
    if (pixels.size() < needed) {
        platform::Log::line("Error: " + std::to_string(pixels.size()) + " bytes of pixels for a " + std::to_string(width) +
                            " x " + std::to_string(height) + " texture update that needs " + std::to_string(needed) + ".");
        return;
    }
    QZTextureBindingScope restoreBinding(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureStorage_->textureId());
    // The scope is made after the bind and lives to the end of the function. The upload runs with
    // tight rows, and the caller's pixel-store state returns afterwards.
    QZPixelStoreScope unpack(QZPixelStoreScope::Transfer::Upload);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, format_, GL_UNSIGNED_BYTE, pixels.data());
}

std::vector<uint8_t> QZTexture::pixels()
{
    loadLazilyIfNeeded();
    if (!textureStorage_)
        return {};
    const uint32_t components = componentsPerPixel(format_);
    if (components == 0) {
        platform::Log::line("Error: the pixels of a texture in format " + hexName(format_) + " cannot be read back.");
        return {};
    }
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // The buffer is zero-filled, so a failed read-back still returns the full size.
    std::vector<uint8_t> result(count * components, 0);
    if (count == 0)
        return result;

    GLuint temporary = 0;
    {
        QZFramebufferBindingScope restoreBinding;
        // A render target is read through its own framebuffer. Any other texture is attached to a
        // temporary framebuffer, which is deleted once the inner block ends.
        if (fbo_) {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        } else {
            glGenFramebuffers(1, &temporary);
            glBindFramebuffer(GL_FRAMEBUFFER, temporary);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textureStorage_->textureId(), 0);
        }
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            // GL reads only RGBA with unsigned bytes: other formats are
            // narrowed afterwards.
            QZPixelStoreScope pack(QZPixelStoreScope::Transfer::ReadBack);
            if (format_ == GL_RGBA) {
                glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, result.data());
            } else {
                std::vector<uint8_t> rgba(count * 4, 0);
                glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                QZPixelHelpers::narrowFromRGBA(rgba, format_, result);
            }
        } else {
            platform::Log::line("Error: the pixels of a texture in format " + hexName(format_) +
                                " cannot be read back (no framebuffer can hold it).");
        }
    }
    if (temporary)
        glDeleteFramebuffers(1, &temporary);
    return result;
}

platform::Bitmap QZTexture::image()
{
    const std::vector<uint8_t> bytes = pixels();
    const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    // Non-RGBA formats are widened so the bitmap is always RGBA.
    const std::vector<uint8_t> rgba = format_ == GL_RGBA ? bytes : QZPixelHelpers::widenToRGBA(bytes, format_, count);
    return QZPixelHelpers::imageWithPixels(rgba, width_, height_, contentScale_);
}

int QZTexture::maxTextureSize()
{
    // The limit is asked of the current context at each call.
    return glInteger(GL_MAX_TEXTURE_SIZE);
}
