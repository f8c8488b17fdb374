#pragma once

#include "host/QZBindingBase.h"

#include <memory>

class QZCanvasContext2D;

// The script object of a canvas's 2D context ("CanvasContext2D"). It holds
// the rendering context it draws through.
class QZBindingCanvasContext2D : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // The canvas's script object is not kept: the canvas keeps this binding's
    // script object alive, not the other way round.
    void initWithCanvas(JSObjectRef canvas, std::shared_ptr<QZCanvasContext2D> renderingContext);
    const std::shared_ptr<QZCanvasContext2D>& renderingContext() const { return renderingContext_; }

private:
    std::shared_ptr<QZCanvasContext2D> renderingContext_;
};
