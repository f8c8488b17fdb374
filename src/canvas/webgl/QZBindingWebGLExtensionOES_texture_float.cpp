/*
 * Registers the float texture extension class: no members, only the factory createJSObject needs.
 */
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_float.h"

const QZBindingClassInfo QZBindingWebGLExtensionOES_texture_float::classInfo = {
    "WebGLExtensionOES_texture_float", &QZBindingWebGLExtension::classInfo, {},
    &QZMakeBinding<QZBindingWebGLExtensionOES_texture_float>};
