#pragma once

#include "canvas/QZColorValueCache.h"
#include "host/QZBindingBase.h"
#include "host/QZWeakScriptObject.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QZCanvasContext2D;

// The script object of a canvas's 2D context ("CanvasContext2D"). It keeps
// no drawing state: every member converts its arguments and forwards to the
// rendering context it holds. Members that draw, read or write pixels, or
// change GL state make that context the script view's current rendering
// context first; path building, state setters, transforms and the factories
// only record. Too few arguments make a call do nothing; nothing throws.
//
// One made by `new` in a script has no rendering context: all its members
// do nothing and give undefined.
class QZBindingCanvasContext2D : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // The canvas's script object is neither held nor protected: the canvas
    // keeps this binding's script object alive, not the other way round.
    // `canvas` reads it back through a weak reference, so a script that keeps
    // only the context gets the canvas while it lives and undefined after.
    void initWithCanvas(JSObjectRef canvas, std::shared_ptr<QZCanvasContext2D> renderingContext);
    const std::shared_ptr<QZCanvasContext2D>& renderingContext() const { return renderingContext_; }

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void detachFromScriptObject() override;

    // The script names of the enumerated state values, in value order.
    static std::optional<int32_t> compositeOperationFromName(std::string_view name);
    static const char* compositeOperationName(int32_t value);

    JSValueRef _get_canvas(JSContextRef ctx);
    JSValueRef _get_globalCompositeOperation(JSContextRef ctx);
    void _set_globalCompositeOperation(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_lineCap(JSContextRef ctx);
    void _set_lineCap(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_lineJoin(JSContextRef ctx);
    void _set_lineJoin(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_textAlign(JSContextRef ctx);
    void _set_textAlign(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_textBaseline(JSContextRef ctx);
    void _set_textBaseline(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_fillStyle(JSContextRef ctx);
    void _set_fillStyle(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_strokeStyle(JSContextRef ctx);
    void _set_strokeStyle(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_globalAlpha(JSContextRef ctx);
    void _set_globalAlpha(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_lineWidth(JSContextRef ctx);
    void _set_lineWidth(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_miterLimit(JSContextRef ctx);
    void _set_miterLimit(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_font(JSContextRef ctx);
    void _set_font(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_imageSmoothingEnabled(JSContextRef ctx);
    void _set_imageSmoothingEnabled(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_backingStorePixelRatio(JSContextRef ctx);

    // Whether a row draws, reads or changes GL state (its context is made
    // current) or only records (path building, transforms, save).
    enum class Row { Records, Draws };
    // A member that is a plain call of the rendering context: each script
    // argument converted by the parameter's type, in order, and only then
    // the context made current and called. Converting can run script (a
    // `valueOf`) that draws on another canvas and makes that one current.
    // Too few arguments make the call do nothing.
    template <Row row, auto Method>
    JSValueRef _row(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

    JSValueRef _func_drawImage(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_getImageDataHD(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createImageDataHD(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_putImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_putImageDataHD(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createLinearGradient(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createRadialGradient(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_createPattern(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_measureText(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isPointInPath(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

private:
    enum class Resolution { Canvas, Device };

    // The rendering context made the script view's current one; none when
    // there is no context or no view.
    QZCanvasContext2D* makeCurrent();
    JSValueRef getImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[], Resolution resolution);
    JSValueRef createImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
    JSValueRef putImageData(JSContextRef ctx, size_t argc, const JSValueRef argv[], Resolution resolution);
    void setFontText(const std::string& text);

    std::shared_ptr<QZCanvasContext2D> renderingContext_;
    // Between initWithCanvas and createWithJSObject only (both run while the
    // canvas's getContext is on the stack).
    JSObjectRef pendingCanvas_ = nullptr;
    // The canvas's script object, not held.
    QZWeakScriptObject canvas_;
    // Shared by fillStyle and strokeStyle: games pick both from one palette.
    QZColorValueCache styleColors_;
};
