#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A uniform location of a program (`getUniformLocation`); a new object per call, not registered, deleting nothing.
class QZBindingWebGLUniformLocation : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
};
