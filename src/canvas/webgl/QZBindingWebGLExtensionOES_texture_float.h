#pragma once

#include "canvas/webgl/QZBindingWebGLExtension.h"

// The object of the "OES_texture_float" extension (no members).
class QZBindingWebGLExtensionOES_texture_float : public QZBindingWebGLExtension {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
};
