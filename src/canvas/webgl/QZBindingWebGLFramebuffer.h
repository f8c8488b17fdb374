/*
 * Declares the framebuffer wrapper. It adds to the base only an invalidate that deletes its
 * framebuffer name.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A GL framebuffer name (`createFramebuffer`).
class QZBindingWebGLFramebuffer : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void invalidate() override;
};
