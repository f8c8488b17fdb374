/*
 * Registers the half-float extension class. Its one script member is the HALF_FLOAT_OES type
 * constant, and its factory lets createJSObject build it.
 */
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float.h"

namespace {
constexpr QZBindingMember kQZBindingWebGLExtensionOES_texture_half_floatMembers[] = {
    QZConstant("HALF_FLOAT_OES", 0x8D61),
};
}

const QZBindingClassInfo QZBindingWebGLExtensionOES_texture_half_float::classInfo = {
    "WebGLExtensionOES_texture_half_float", &QZBindingWebGLExtension::classInfo, kQZBindingWebGLExtensionOES_texture_half_floatMembers,
    &QZMakeBinding<QZBindingWebGLExtensionOES_texture_half_float>};
