#pragma once

#include "host/QZBindingBase.h"

#include <memory>

class QZCanvasGradient;
class QZJavaScriptView;

// The script object of a gradient ("CanvasGradient"). It holds the native
// gradient; each wrap makes a new script object, even for the same
// gradient. One made by `new` in a script holds none: addColorStop does
// nothing on it and fillStyle ignores it.
//
// The 2D binding hands gradients out and takes them back:
//   JSObjectRef object = QZBindingCanvasGradient::createJSObjectWithContext(ctx, scriptView, gradient);
//   std::shared_ptr<QZCanvasGradient> gradient = QZBindingCanvasGradient::gradientFromJSValue(ctx, value);
class QZBindingCanvasGradient : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    using QZBindingBase::createJSObjectWithContext;
    // A new script object holding the gradient; null without a view or a
    // gradient.
    static JSObjectRef createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view,
                                                 std::shared_ptr<QZCanvasGradient> gradient);
    // The gradient of a value whose binding is a gradient binding, else none.
    static std::shared_ptr<QZCanvasGradient> gradientFromJSValue(JSContextRef ctx, JSValueRef value);

    const std::shared_ptr<QZCanvasGradient>& gradient() const { return gradient_; }

    void detachFromScriptObject() override;

    // addColorStop(offset, color): offsets outside 0..1 (NaN included) are
    // ignored; a colour text that is not a colour gives opaque black.
    JSValueRef _func_addColorStop(JSContextRef ctx, size_t argc, const JSValueRef argv[]);

private:
    std::shared_ptr<QZCanvasGradient> gradient_;
};
