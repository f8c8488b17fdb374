#pragma once

#include "host/QZBindingBase.h"

#include "platform/ui/View.h"

class QZBindingCanvas;

// A canvas's `style` object ("CanvasStyle"): the style rectangle as pixel
// texts. Once the canvas is gone it reads zeros and ignores writes.
class QZBindingCanvasStyle : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // The canvas, not held; cleared by the canvas when it goes.
    QZBindingCanvas* binding = nullptr;

    // The number at the start of a style text ("100px", "12.5", "100"), 0
    // for an empty text or one that does not start with a number.
    static float parseStyleText(const std::string& text);

    JSValueRef _get_width(JSContextRef ctx);
    void _set_width(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_height(JSContextRef ctx);
    void _set_height(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_left(JSContextRef ctx);
    void _set_left(JSContextRef ctx, JSValueRef value);
    JSValueRef _get_top(JSContextRef ctx);
    void _set_top(JSContextRef ctx, JSValueRef value);

private:
    JSValueRef pixelText(JSContextRef ctx, float platform::Rect::*field);
    void setFromValue(JSContextRef ctx, JSValueRef value, float platform::Rect::*field);
};
