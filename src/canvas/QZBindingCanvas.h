#pragma once

#include "canvas/texture/QZDrawable.h"
#include "host/QZBindingBase.h"

#include "platform/ui/View.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class QZBindingCanvasStyle;
class QZCanvasContext;

enum class QZContextMode : int32_t { None = 0, TwoD = 1, WebGL = 2 };

// The script's canvas element ("Canvas"). It makes its one rendering context
// on the first getContext and keeps it for life. The first canvas made while
// the script view has none becomes the screen canvas and draws into a view on
// the screen; every other canvas renders into a texture.
class QZBindingCanvas : public QZBindingBase, public QZDrawable {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    ~QZBindingCanvas() override;

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void detachFromScriptObject() override;

    // QZDrawable: the context's texture (a snapshot or the render target);
    // none without a context.
    std::shared_ptr<QZTexture> texture() override;

    // One field of the style rectangle; setting one hands the whole style
    // to a screen context.
    using StyleField = float platform::Rect::*;
    float styleValue(StyleField field) const { return style_.*field; }
    void setStyleValue(StyleField field, float value);

    float styleWidth() const { return style_.width; }
    void setStyleWidth(float value) { setStyleValue(&platform::Rect::width, value); }
    float styleHeight() const { return style_.height; }
    void setStyleHeight(float value) { setStyleValue(&platform::Rect::height, value); }
    float styleLeft() const { return style_.x; }
    void setStyleLeft(float value) { setStyleValue(&platform::Rect::x, value); }
    float styleTop() const { return style_.y; }
    void setStyleTop(float value) { setStyleValue(&platform::Rect::y, value); }

    bool isScreenCanvas() const { return isScreenCanvas_; }
    QZContextMode contextMode() const { return contextMode_; }
    const std::shared_ptr<QZCanvasContext>& renderingContext() const { return renderingContext_; }
    int16_t width() const { return width_; }
    int16_t height() const { return height_; }

    // Standard Base64 with padding and a closing NUL (not counted). The
    // number of characters written, or -1 when the output is too small;
    // never writes past outputSize bytes.
    static int64_t base64Encode(const uint8_t* source, size_t sourceLength, char* output, size_t outputSize);

    JSValueRef _get_width(JSContextRef ctx);
    void _set_width(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_height(JSContextRef ctx);
    void _set_height(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_style(JSContextRef ctx);
    JSValueRef _get_offsetLeft(JSContextRef ctx);
    JSValueRef _get_offsetTop(JSContextRef ctx);
    JSValueRef _get_offsetWidth(JSContextRef ctx);
    JSValueRef _get_offsetHeight(JSContextRef ctx);
    JSValueRef _get_retinaResolutionEnabled(JSContextRef ctx);
    void _set_retinaResolutionEnabled(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_MSAAEnabled(JSContextRef ctx);
    void _set_MSAAEnabled(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_MSAASamples(JSContextRef ctx);
    void _set_MSAASamples(JSContextRef ctx, JSValueRef value);
    JSValueRef _func_getContext(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_toDataURL(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_toDataURLHD(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

private:
    enum class Resolution { Canvas, Device };

    void setSize(JSContextRef ctx, JSValueRef value, bool isWidth);
    // Tells the collector about the colour buffer the context has just been
    // given, so that unreachable canvases are collected before their buffers
    // add up to gigabytes.
    void reportBufferMemory(JSContextRef ctx) const;
    void styleChanged();
    JSValueRef toDataURL(JSContextRef ctx, size_t argc, const JSValueRef argv[], Resolution resolution);
    template <typename Context, typename Screen, typename Texture, typename Binding>
    JSValueRef makeContext(JSContextRef ctx, QZContextMode mode);
    JSValueRef adoptContext(JSContextRef ctx, std::shared_ptr<QZCanvasContext> context,
                            std::shared_ptr<QZBindingBase> binding, QZContextMode mode);
    void keepWithCanvas(JSContextRef ctx, const char* name, JSObjectRef object);
    void release();

    JSObjectRef jsCanvasContext_ = nullptr; // kept by the canvas's script object
    std::shared_ptr<QZCanvasContext> renderingContext_;
    QZContextMode contextMode_ = QZContextMode::None;
    int16_t width_ = 0;
    int16_t height_ = 0;
    std::shared_ptr<QZBindingCanvasStyle> styleObject_;
    JSObjectRef jsStyle_ = nullptr; // kept by the canvas's script object
    platform::Rect style_;
    bool isScreenCanvas_ = false;
    bool useRetinaResolution_ = true;
    bool msaaEnabled_ = false;
    int32_t msaaSamples_ = 2;
};
