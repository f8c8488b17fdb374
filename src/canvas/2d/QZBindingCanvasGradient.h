#pragma once

#include "canvas/2d/QZBindingFillStyle.h"

#include <memory>

class QZCanvasGradient;

// The script object of a gradient ("CanvasGradient"). It holds the native
// gradient; each wrap makes a new script object, even for the same
// gradient. One made by `new` in a script holds none: addColorStop does
// nothing on it and fillStyle ignores it.
//
// The 2D binding hands gradients out and takes them back:
//   JSObjectRef object = QZBindingCanvasGradient::createJSObjectWithContext(ctx, scriptView, gradient);
//   std::shared_ptr<QZCanvasGradient> gradient = QZBindingCanvasGradient::gradientFromJSValue(ctx, value);
class QZBindingCanvasGradient : public QZBindingFillStyle<QZBindingCanvasGradient, QZCanvasGradient> {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // The gradient of a value whose binding is a gradient binding, else none.
    static std::shared_ptr<QZCanvasGradient> gradientFromJSValue(JSContextRef ctx, JSValueRef value)
    {
        return heldFromJSValue(ctx, value);
    }

    const std::shared_ptr<QZCanvasGradient>& gradient() const { return held_; }

    // addColorStop(offset, color): offsets outside 0..1 (NaN included) are
    // ignored; a colour text that is not a colour gives opaque black.
    JSValueRef _func_addColorStop(JSContextRef ctx, size_t argc, const JSValueRef argv[]);
};
