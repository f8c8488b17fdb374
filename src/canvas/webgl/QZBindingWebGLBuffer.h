/*
 * Declares the buffer wrapper. It overrides only invalidate, to add the deletion of its buffer
 * name.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A GL buffer name (`createBuffer`).
class QZBindingWebGLBuffer : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void invalidate() override;
};
