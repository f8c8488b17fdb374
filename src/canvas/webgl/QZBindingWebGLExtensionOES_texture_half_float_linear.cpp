/*
 * Registers the linear half-float extension class. It has no members, only a factory so
 * createJSObject accepts it.
 */
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float_linear.h"

const QZBindingClassInfo QZBindingWebGLExtensionOES_texture_half_float_linear::classInfo = {
    "WebGLExtensionOES_texture_half_float_linear", &QZBindingWebGLExtension::classInfo, {},
    &QZMakeBinding<QZBindingWebGLExtensionOES_texture_half_float_linear>};
