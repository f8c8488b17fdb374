#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float.h"

namespace {
constexpr QZBindingMember kMembers[] = {
    QZConstant("HALF_FLOAT_OES", 0x8D61),
};
}

const QZBindingClassInfo QZBindingWebGLExtensionOES_texture_half_float::classInfo = {
    "WebGLExtensionOES_texture_half_float", &QZBindingWebGLExtension::classInfo, kMembers,
    &QZMakeBinding<QZBindingWebGLExtensionOES_texture_half_float>};
