/*
 * Declares the program wrapper. Its only behaviour of its own is an invalidate that deletes the
 * program name.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A GL program name (`createProgram`).
class QZBindingWebGLProgram : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void invalidate() override;
};
