#pragma once

#include "canvas/webgl/QZBindingWebGLExtension.h"

// The object of the "OES_standard_derivatives" extension (no members).
class QZBindingWebGLExtensionOES_standard_derivatives : public QZBindingWebGLExtension {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
};
