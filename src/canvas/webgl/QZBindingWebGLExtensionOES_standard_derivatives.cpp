/*
 * Registers this extension's class with no script members, but with the factory that
 * createJSObject requires.
 */
#include "canvas/webgl/QZBindingWebGLExtensionOES_standard_derivatives.h"

const QZBindingClassInfo QZBindingWebGLExtensionOES_standard_derivatives::classInfo = {
    "WebGLExtensionOES_standard_derivatives", &QZBindingWebGLExtension::classInfo, {},
    &QZMakeBinding<QZBindingWebGLExtensionOES_standard_derivatives>};
