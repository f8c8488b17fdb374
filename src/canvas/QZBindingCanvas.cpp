/*
 * Binds the script's canvas element to one rendering context. createWithJSObject sizes the canvas
 * to the script view, may give it the screen role and makes its style object. A later getContext
 * makes a 2D or WebGL context of the screen or texture kind through makeContext and adoptContext.
 * Size and style changes go to that context, and new buffer sizes are reported to the collector.
 * toDataURL reads the 2D pixels back, encodes them as PNG or JPEG and wraps the Base64 text in a
 * data URL, while release drops the context, the style and the screen role.
 */
#include "canvas/QZBindingCanvas.h"

#include "canvas/2d/QZBindingCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DScreen.h"
#include "canvas/2d/QZCanvasContext2DTexture.h"
#include "canvas/QZBindingCanvasStyle.h"
#include "canvas/QZPresentable.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZCanvasContextWebGLScreen.h"
#include "canvas/webgl/QZCanvasContextWebGLTexture.h"
#include "host/QZExtraMemoryCost.h"
#include "host/QZJSString.h"
#include "host/QZJavaScriptView.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"

#include "platform/gl/GLContext.h"
#include "platform/media/JpegCodec.h"
#include "platform/Log.h"
#include "platform/media/PngCodec.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

// Exported by the engine's library with its C interface, though its public
// headers leave it out.
extern "C" JS_EXPORT bool JSObjectSetPrivateProperty(JSContextRef, JSObjectRef, JSStringRef, JSValueRef);

namespace {

// Canvas sizes are 16-bit; a negative size is taken as 0.
int16_t canvasExtent(double value)
{
    const int16_t extent = QZCheckedInteger<int16_t>(value);
    return extent < 0 ? 0 : extent;
}

QZContextMode modeForType(const std::string& type)
{
    // "2d" must match exactly, while any type containing "webgl" (such as "webgl2") is WebGL;
    // everything else is None, which getContext answers with null.
    if (type == "2d")
        return QZContextMode::TwoD;
    if (type.find("webgl") != std::string::npos)
        return QZContextMode::WebGL;
    return QZContextMode::None;
}

} // namespace

QZBindingCanvas::~QZBindingCanvas()
{
    // The style object is shared and may outlive this binding, so its back pointer is cleared to
    // keep it from reaching a destroyed canvas.
    if (styleObject_)
        styleObject_->binding = nullptr;
}

void QZBindingCanvas::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    // These defaults are set here whatever the fields held before.
    useRetinaResolution_ = true;
    msaaEnabled_ = false;
    msaaSamples_ = 2;
    // Without a view the canvas gets no size, no style object and no screen role, so it stays 0×0.
    if (!view)
        return;
    // Setting the view's flag stops later canvases from taking the screen role while this one
    // holds it.
    if (!view->hasScreenCanvas()) {
        isScreenCanvas_ = true;
        view->setHasScreenCanvas(true);
    }
    const platform::Rect bounds = view->bounds();
    // The initial size is the view's bounds in points, clamped to 16 bits.
    width_ = canvasExtent(bounds.width);
    height_ = canvasExtent(bounds.height);

    styleObject_ = std::make_shared<QZBindingCanvasStyle>();
    styleObject_->binding = this;
    JSContextRef context = view->jsGlobalContext();
    jsStyle_ = QZBindingBase::createJSObjectWithContext(context, view, styleObject_);
    keepWithCanvas(context, "style", jsStyle_);
}

// The objects the canvas hands out (its style's and its context's) are
// hidden properties of its script object, so the collector sees them as the
// canvas's and takes them in the same collection as the canvas. Protected,
// they stayed roots until the canvas's finalizer ran, and so lived on to a
// later collection, and the context kept the canvas's pixels that long.
void QZBindingCanvas::keepWithCanvas(JSContextRef ctx, const char* name, JSObjectRef object)
{
    // Returns on success; a null object has nothing to keep.
    if (!object || JSObjectSetPrivateProperty(ctx, jsObject, QZJSString(name), object))
        return;
    // Never expected (binding objects carry private properties); kept for
    // good rather than handed back after the collector took it.
    platform::Log::line(std::string("Error: the canvas could not keep its ") + name + " object.");
    JSValueProtect(ctx, object);
}

void QZBindingCanvas::detachFromScriptObject()
{
    release();
    QZBindingBase::detachFromScriptObject();
}

void QZBindingCanvas::release()
{
    // The view keeps its screen rendering context until another screen
    // canvas makes one; the role itself passes to the next new canvas.
    if (isScreenCanvas_ && scriptView)
        scriptView->setHasScreenCanvas(false);
    isScreenCanvas_ = false;
    renderingContext_.reset();
    // Both went with the canvas's script object.
    jsCanvasContext_ = nullptr;
    jsStyle_ = nullptr;
    // Same reason as in the destructor: the style object may outlive the canvas.
    if (styleObject_)
        styleObject_->binding = nullptr;
    styleObject_.reset();
}

std::shared_ptr<QZTexture> QZBindingCanvas::texture()
{
    // Only a context that is also a QZDrawable yields a texture; any other context, or none, gives
    // null.
    auto* drawable = dynamic_cast<QZDrawable*>(renderingContext_.get());
    return drawable ? drawable->texture() : nullptr;
}

// ---- Size and style ------------------------------------------------------------

void QZBindingCanvas::setSize(JSContextRef ctx, JSValueRef value, bool isWidth)
{
    const int16_t extent = canvasExtent(scriptValueToNumberFast(ctx, value));
    // Before getContext the size is only stored here; makeContext later builds the context with
    // it.
    if (!renderingContext_) {
        (isWidth ? width_ : height_) = extent;
        return;
    }
    // Makes this context current so that the GL work done by setWidth and setHeight goes to it.
    if (scriptView)
        scriptView->setCurrentRenderingContext(renderingContext_);
    const int16_t before = isWidth ? width_ : height_;
    if (isWidth) {
        renderingContext_->setWidth(extent);
        // The context's own value is read back rather than the requested extent, so the canvas
        // reports whatever size the context settled on.
        width_ = renderingContext_->width();
    } else {
        renderingContext_->setHeight(extent);
        height_ = renderingContext_->height();
    }
    // Memory is reported only on a real change; setting width 300 on a 300‑wide canvas reports
    // nothing.
    if ((isWidth ? width_ : height_) != before)
        reportBufferMemory(ctx);
}

void QZBindingCanvas::reportBufferMemory(JSContextRef ctx) const
{
    if (!renderingContext_)
        return;
    // Four bytes per backing pixel: 320×480 at ratio 2 is 640×960 = 614 400 pixels, so 2 457 600
    // bytes.
    const double ratio = renderingContext_->backingStoreRatio();
    const double pixels = static_cast<double>(renderingContext_->width()) * static_cast<double>(renderingContext_->height()) *
                          ratio * ratio;
    QZReportExtraMemoryCost(ctx, QZCheckedInteger<size_t>(pixels * 4.0));
}

void QZBindingCanvas::styleChanged()
{
    auto* presentable = dynamic_cast<QZPresentable*>(renderingContext_.get());
    // Without a presentable context the style stays in style_ only; a screen context made later
    // receives it from makeContext.
    if (!presentable)
        return;
    if (scriptView)
        scriptView->setCurrentRenderingContext(renderingContext_);
    presentable->setStyle(style_);
}

void QZBindingCanvas::setStyleValue(StyleField field, float value)
{
    // The member pointer selects x, y, width or height of the style rectangle.
    style_.*field = value;
    styleChanged();
}

JSValueRef QZBindingCanvas::_get_width(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, width_);
}

void QZBindingCanvas::_set_width(JSContextRef ctx, JSValueRef value)
{
    setSize(ctx, value, true);
}

JSValueRef QZBindingCanvas::_get_height(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, height_);
}

void QZBindingCanvas::_set_height(JSContextRef ctx, JSValueRef value)
{
    setSize(ctx, value, false);
}

JSValueRef QZBindingCanvas::_get_style(JSContextRef)
{
    return jsStyle_;
}

JSValueRef QZBindingCanvas::_get_offsetLeft(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, style_.x);
}

JSValueRef QZBindingCanvas::_get_offsetTop(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, style_.y);
}

JSValueRef QZBindingCanvas::_get_offsetWidth(JSContextRef ctx)
{
    // A style width of 0 falls back to the canvas width; offsetHeight below does the same.
    return JSValueMakeNumber(ctx, style_.width != 0 ? style_.width : static_cast<float>(width_));
}

JSValueRef QZBindingCanvas::_get_offsetHeight(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, style_.height != 0 ? style_.height : static_cast<float>(height_));
}

JSValueRef QZBindingCanvas::_get_retinaResolutionEnabled(JSContextRef ctx)
{
    return JSValueMakeBoolean(ctx, useRetinaResolution_);
}

void QZBindingCanvas::_set_retinaResolutionEnabled(JSContextRef ctx, JSValueRef value)
{
    useRetinaResolution_ = JSValueToBoolean(ctx, value);
}

JSValueRef QZBindingCanvas::_get_MSAAEnabled(JSContextRef ctx)
{
    return JSValueMakeBoolean(ctx, msaaEnabled_);
}

void QZBindingCanvas::_set_MSAAEnabled(JSContextRef ctx, JSValueRef value)
{
    msaaEnabled_ = JSValueToBoolean(ctx, value);
}

JSValueRef QZBindingCanvas::_get_MSAASamples(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, msaaSamples_);
}

void QZBindingCanvas::_set_MSAASamples(JSContextRef ctx, JSValueRef value)
{
    const int32_t samples = QZCheckedInteger<int32_t>(scriptValueToNumberFast(ctx, value));
    // Any other count, such as 8 or 0, is ignored and the previous value stays.
    if (samples == 2 || samples == 4)
        msaaSamples_ = samples;
}

// ---- Contexts ------------------------------------------------------------------

// The screen canvas's context draws into a view of its own, any other
// canvas's into a texture; either kind gets the binding scripts see.
template <typename Context, typename Screen, typename Texture, typename Binding>
JSValueRef QZBindingCanvas::makeContext(JSContextRef ctx, QZContextMode mode)
{
    std::shared_ptr<Context> context;
    // Only the screen kind receives style_; the texture kind is sized by width_ and height_ alone.
    if (isScreenCanvas_)
        context = std::make_shared<Screen>(scriptView, width_, height_, style_);
    else
        context = std::make_shared<Texture>(scriptView, width_, height_);
    auto binding = std::make_shared<Binding>();
    // The binding gets the canvas's script object and the new context.
    binding->initWithCanvas(jsObject, context);
    return adoptContext(ctx, context, binding, mode);
}

JSValueRef QZBindingCanvas::_func_getContext(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // With no type argument or no script view nothing is made, and scripts get null.
    if (argc < 1 || !scriptView)
        return nullptr;
    const QZContextMode mode = modeForType(scriptValueToString(ctx, argv[0]).value_or(""));
    // The mode is fixed after the first context: asking for the same kind returns the same object,
    // while any other type, including an unknown one, logs a warning and gives null.
    if (contextMode_ != QZContextMode::None) {
        if (mode == contextMode_)
            return jsCanvasContext_;
        platform::Log::line("Warning: CanvasContext already created. Can't change 2d/webgl mode.");
        return nullptr;
    }
    // No older context stays current while the new one is built.
    scriptView->setCurrentRenderingContext(nullptr);
    if (mode == QZContextMode::TwoD)
        return makeContext<QZCanvasContext2D, QZCanvasContext2DScreen, QZCanvasContext2DTexture,
                           QZBindingCanvasContext2D>(ctx, mode);
    if (mode == QZContextMode::WebGL)
        return makeContext<QZCanvasContextWebGL, QZCanvasContextWebGLScreen, QZCanvasContextWebGLTexture,
                           QZBindingCanvasContextWebGL>(ctx, mode);
    // An unknown type makes nothing and leaves the mode at None, so a later getContext can still
    // make a context.
    return nullptr;
}

// Whatever its kind, a new context becomes the canvas's (and the screen's,
// for the screen canvas) before its binding gets a script object; its GL
// work starts only with its own GL context current.
JSValueRef QZBindingCanvas::adoptContext(JSContextRef ctx, std::shared_ptr<QZCanvasContext> context,
                                         std::shared_ptr<QZBindingBase> binding, QZContextMode mode)
{
    context->setUseRetinaResolution(useRetinaResolution_);
    // The screen canvas's new context takes the place of the view's screen context.
    if (isScreenCanvas_)
        scriptView->setScreenRenderingContext(context);
    renderingContext_ = context;

    JSObjectRef object = QZBindingBase::createJSObjectWithContext(ctx, scriptView, std::move(binding));
    jsCanvasContext_ = object;
    keepWithCanvas(ctx, "context", object);
    // The mode is recorded only after the context has its script object.
    contextMode_ = mode;

    // The MSAA settings, like the retina flag above, are handed over before create() so they apply
    // when its buffers are made.
    context->setMsaaEnabled(msaaEnabled_);
    context->setMsaaSamples(msaaSamples_);
    platform::GLContext::setCurrent(context->glContext());
    context->create();
    scriptView->setCurrentRenderingContext(context);
    // The report comes after create(), once the context has its buffer size.
    reportBufferMemory(ctx);
    return jsCanvasContext_;
}

// ---- Data URLs -----------------------------------------------------------------

int64_t QZBindingCanvas::base64Encode(const uint8_t* source, size_t sourceLength, char* output, size_t outputSize)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (!output)
        return -1;
    size_t written = 0;
    size_t i = 0;
    while (i < sourceLength) {
        // Each group writes four characters, so room is checked before writing; written never
        // exceeds outputSize, so the subtraction cannot wrap.
        if (outputSize - written < 4)
            return -1;
        const size_t remaining = sourceLength - i;
        const uint32_t b0 = source[i];
        const uint32_t b1 = remaining > 1 ? source[i + 1] : 0;
        const uint32_t b2 = remaining > 2 ? source[i + 2] : 0;
        const uint32_t group = b0 << 16 | b1 << 8 | b2;
        output[written++] = kAlphabet[(group >> 18) & 0x3F];
        output[written++] = kAlphabet[(group >> 12) & 0x3F];
        // A short last group is padded: one byte 0x4D gives "TQ==", two bytes give three
        // characters and one '='.
        output[written++] = remaining > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        output[written++] = remaining > 2 ? kAlphabet[group & 0x3F] : '=';
        // A partial last group advances by the one or two bytes left, which ends the loop.
        i += remaining > 2 ? 3 : remaining;
    }
    // Room is needed for the NUL too; an empty source then writes only the NUL and returns 0.
    if (outputSize - written < 1)
        return -1;
    output[written] = '\0';
    return static_cast<int64_t>(written);
}

JSValueRef QZBindingCanvas::_func_toDataURL(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return toDataURL(ctx, argc, argv, Resolution::Canvas);
}

JSValueRef QZBindingCanvas::_func_toDataURLHD(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    return toDataURL(ctx, argc, argv, Resolution::Device);
}

JSValueRef QZBindingCanvas::toDataURL(JSContextRef ctx, size_t argc, const JSValueRef argv[], Resolution resolution)
{
    auto* context = dynamic_cast<QZCanvasContext2D*>(renderingContext_.get());
    // A WebGL canvas, a canvas without a context or one without a view gets the empty data URL
    // "data:," after the log line.
    if (contextMode_ != QZContextMode::TwoD || !context || !scriptView) {
        platform::Log::line("Error: toDataURL() not supported for this context");
        return stringToScriptValue(ctx, "data:,");
    }
    scriptView->setCurrentRenderingContext(renderingContext_);
    QZImagePixels pixels;
    if (resolution == Resolution::Canvas) {
        // Canvas units: a 320×480 canvas gives 320×480 pixels whatever the backing ratio.
        pixels = context->getImageData(0, 0, width_, height_);
    } else {
        // Each axis at its own size: the ratio is one number, the sizes two.
        const float ratio = context->backingStoreRatio();
        // At ratio 2 that canvas gives 640×960 device pixels.
        pixels = context->getImageDataHD(0, 0, QZCheckedInteger<int16_t>(static_cast<float>(width_) * ratio),
                                         QZCheckedInteger<int16_t>(static_cast<float>(height_) * ratio));
    }

    // Any type other than exactly "image/jpeg", or none, gives PNG.
    const bool jpeg = argc > 0 && scriptValueToString(ctx, argv[0]).value_or("") == "image/jpeg";
    std::vector<uint8_t> encoded;
    std::string prefix;
    if (jpeg) {
        // Without a second argument the quality is 0.9.
        const float quality = argc > 1 ? QZCheckedFloat(scriptValueToNumberFast(ctx, argv[1])) : 0.9f;
        // JPEG has no alpha: the premultiplied colour is the picture over black.
        platform::JpegCodec::encode(pixels.rgba.data(), pixels.width, pixels.height, quality, encoded);
        prefix = "data:image/jpeg;base64,";
    } else {
        // The pixels are unpremultiplied in place, since PNG stores straight alpha.
        QZPixelHelpers::unPremultiplyPixels(pixels.rgba.data(), pixels.rgba.data(), pixels.rgba.size(), GL_RGBA);
        platform::PngCodec::encode(pixels.rgba.data(), pixels.width, pixels.height, encoded);
        prefix = "data:image/png;base64,";
    }
    // An encoder that produced nothing gives null rather than a data URL.
    if (encoded.empty())
        return nullptr;

    // Room for the prefix, the padded Base64 and a NUL: 10 encoded bytes take (10 + 2) / 3 × 4 =
    // 16 characters.
    std::string text(prefix.size() + (encoded.size() + 2) / 3 * 4 + 1, '\0');
    const int64_t written =
        base64Encode(encoded.data(), encoded.size(), text.data() + prefix.size(), text.size() - prefix.size());
    if (written < 0)
        return nullptr;
    // The prefix is copied over the leading zero bytes, and the Base64 text after them stays as it
    // is.
    text.replace(0, prefix.size(), prefix);
    // Trims the NUL and any unused bytes after the text.
    text.resize(prefix.size() + static_cast<size_t>(written));
    return stringToScriptValue(ctx, text);
}

namespace {
// The script members of Canvas: sizes and offsets, the render settings, the three functions and
// the constant nodeName "CANVAS".
constexpr QZBindingMember kQZBindingCanvasMembers[] = {
    QZProperty<&QZBindingCanvas::_get_width, &QZBindingCanvas::_set_width>("width"),
    QZProperty<&QZBindingCanvas::_get_height, &QZBindingCanvas::_set_height>("height"),
    QZReadOnlyProperty<&QZBindingCanvas::_get_style>("style"),
    QZReadOnlyProperty<&QZBindingCanvas::_get_offsetLeft>("offsetLeft"),
    QZReadOnlyProperty<&QZBindingCanvas::_get_offsetTop>("offsetTop"),
    QZReadOnlyProperty<&QZBindingCanvas::_get_offsetWidth>("offsetWidth"),
    QZReadOnlyProperty<&QZBindingCanvas::_get_offsetHeight>("offsetHeight"),
    QZProperty<&QZBindingCanvas::_get_retinaResolutionEnabled, &QZBindingCanvas::_set_retinaResolutionEnabled>(
        "retinaResolutionEnabled"),
    QZProperty<&QZBindingCanvas::_get_MSAAEnabled, &QZBindingCanvas::_set_MSAAEnabled>("MSAAEnabled"),
    QZProperty<&QZBindingCanvas::_get_MSAASamples, &QZBindingCanvas::_set_MSAASamples>("MSAASamples"),
    QZFunction<&QZBindingCanvas::_func_getContext>("getContext"),
    QZFunction<&QZBindingCanvas::_func_toDataURL>("toDataURL"),
    QZFunction<&QZBindingCanvas::_func_toDataURLHD>("toDataURLHD"),
    QZConstant("nodeName", "CANVAS"),
};
} // namespace

// Registers the class as "Canvas" under the base binding class, with its member table and
// QZMakeBinding as factory.
const QZBindingClassInfo QZBindingCanvas::classInfo = {"Canvas", &QZBindingBase::classInfo, kQZBindingCanvasMembers,
                                                       &QZMakeBinding<QZBindingCanvas>};
