#include "canvas/QZBindingImage.h"

#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureLoader.h"
#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"

#include "platform/Log.h"
#include "platform/runloop/Operation.h"
#include "platform/net/Url.h"

QZBindingImage::QZBindingImage() : proxy_(QZNonRetainingProxy<QZBindingImage>::proxyWithTarget(this)) {}

QZBindingImage::~QZBindingImage()
{
    cancelPendingLoad();
    proxy_->clearTarget();
    texture_.reset();
    path_.reset();
}

std::shared_ptr<QZTexture> QZBindingImage::texture()
{
    return texture_;
}

void QZBindingImage::setTexture(std::shared_ptr<QZTexture> texture, const std::string& path)
{
    // A ready image has nothing left to wait for.
    if (loading_) {
        cancelPendingLoad();
        loading_ = false;
        releaseLoadProtection();
    }
    texture_ = std::move(texture);
    path_ = path;
}

// ---- Loading -----------------------------------------------------------------

void QZBindingImage::beginLoad()
{
    if (!path_ || !scriptView || !jsObject)
        return;
    JSContextRef context = scriptView->jsGlobalContext();
    if (!context)
        return;

    loading_ = true;
    loadProtection_ = QZProtectedValue(context, jsObject);

    const std::string& text = *path_;
    std::string fullPath;
    if (QZTextureLoader::isDataUri(text)) {
        platform::Log::line("Loading Image from Data URI");
        fullPath = text;
    } else if (QZTextureLoader::isRemoteUrl(text)) {
        platform::Log::line("Loading Image from URL: " + platform::Url::redactedOnOneLine(text));
        fullPath = text;
    } else {
        platform::Log::line("Loading Image (lazy): " + platform::Url::redactedOnOneLine(text));
        // A file outside the application folder reads as a missing one.
        fullPath = scriptView->pathForResourceInAppFolder(text).value_or(std::string());
    }

    // Neither the completion nor the way it reaches the main queue holds the
    // image: a completion whose image has gone does nothing.
    auto proxy = proxy_;
    loadCallback_ = platform::Operation::create([proxy] { proxy->forward([](QZBindingImage& image) { image.endLoad(); }); });
    // A fetched source puts the completion on the queue only after its
    // upload, possibly after the view has gone: the view is reached through
    // the image then, and a completion with no view left is dropped.
    QZTexture::MainQueueAdder addToMainQueue = [proxy](std::shared_ptr<platform::Operation> operation) {
        QZBindingImage* image = proxy->target();
        if (image && image->scriptView)
            image->scriptView->addMainQueueOperation(std::move(operation));
        else
            operation->cancel();
    };
    texture_ = QZTexture::cachedTextureWithPath(fullPath, scriptView->backgroundQueue(), loadCallback_, addToMainQueue);
}

void QZBindingImage::endLoad()
{
    // The handlers may drop every other hold on this image.
    std::shared_ptr<QZBindingBase> self = weak_from_this().lock();
    loading_ = false;
    loadCallback_.reset();
    // A lazy texture counts as loaded without reading its file: a missing
    // local file shows only when the image is drawn or measured.
    const bool loaded = texture_ && (texture_->lazyLoaded() || texture_->textureId() != 0);
    triggerEvent(loaded ? "load" : "error");
    releaseLoadProtection();
}

void QZBindingImage::cancelPendingLoad()
{
    if (loadCallback_)
        loadCallback_->cancel();
    loadCallback_.reset();
}

void QZBindingImage::releaseLoadProtection()
{
    loadProtection_.release(scriptContext());
}

void QZBindingImage::prepareGarbageCollection()
{
    cancelPendingLoad();
    QZBindingEventedBase::prepareGarbageCollection();
}

void QZBindingImage::detachFromScriptObject()
{
    proxy_->clearTarget();
    // The script object is going: a protected one only with its context,
    // when there is nothing left to unprotect.
    releaseLoadProtection();
    QZBindingEventedBase::detachFromScriptObject();
}

double QZBindingImage::pointSize(bool width)
{
    if (!texture_)
        return 0;
    // The size first: for a lazy texture it is what loads the file and
    // learns the scale of an "@2x" sibling.
    const double pixels = width ? texture_->width() : texture_->height();
    const float scale = texture_->contentScale();
    if (!(scale > 0))
        return 0;
    return static_cast<double>(static_cast<float>(pixels) / scale);
}

// ---- Script members ----------------------------------------------------------

JSValueRef QZBindingImage::_get_src(JSContextRef context)
{
    return stringToScriptValue(context, path_ ? *path_ : std::string());
}

void QZBindingImage::_set_src(JSContextRef context, JSValueRef value)
{
    if (loading_)
        return;
    std::optional<std::string> text = scriptValueToString(context, value);
    // A value whose conversion throws names no source.
    if (!text)
        return;
    // The conversion may have run script that set the source itself.
    if (loading_)
        return;
    if (path_ && *path_ == *text)
        return;
    path_.reset();
    texture_.reset();
    if (JSValueIsNull(context, value) || text->empty())
        return;
    path_ = std::move(*text);
    beginLoad();
}

JSValueRef QZBindingImage::_get_width(JSContextRef context)
{
    return JSValueMakeNumber(context, pointSize(true));
}

JSValueRef QZBindingImage::_get_height(JSContextRef context)
{
    return JSValueMakeNumber(context, pointSize(false));
}

JSValueRef QZBindingImage::_get_complete(JSContextRef context)
{
    bool complete = false;
    if (texture_)
        complete = texture_->lazyLoaded() || texture_->textureId() != 0;
    return JSValueMakeBoolean(context, complete);
}

namespace {
constexpr QZBindingMember kQZBindingImageMembers[] = {
    QZProperty<&QZBindingImage::_get_src, &QZBindingImage::_set_src>("src"),
    QZReadOnlyProperty<&QZBindingImage::_get_width>("width"),
    QZReadOnlyProperty<&QZBindingImage::_get_height>("height"),
    QZReadOnlyProperty<&QZBindingImage::_get_complete>("complete"),
    QZEventCallback<"load">("onload"),
    QZEventCallback<"error">("onerror"),
    QZConstant("nodeName", "IMG"),
};
} // namespace

const QZBindingClassInfo QZBindingImage::classInfo = {"Image", &QZBindingEventedBase::classInfo, kQZBindingImageMembers,
                                                      &QZMakeBinding<QZBindingImage>};
