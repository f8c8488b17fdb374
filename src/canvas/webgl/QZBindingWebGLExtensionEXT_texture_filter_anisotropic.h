/*
 * Declares the anisotropic filtering extension class. It adds nothing to the base except its own
 * class info.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLExtension.h"

// The object of the "EXT_texture_filter_anisotropic" extension.
class QZBindingWebGLExtensionEXT_texture_filter_anisotropic : public QZBindingWebGLExtension {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
};
