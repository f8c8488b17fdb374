/*
 * Registers the anisotropic filtering extension class with its two GL constants as script members.
 * Its factory is what QZBindingWebGLExtension::createJSObject needs, since that method refuses
 * classes without one.
 */
#include "canvas/webgl/QZBindingWebGLExtensionEXT_texture_filter_anisotropic.h"

namespace {
constexpr QZBindingMember kQZBindingWebGLExtensionEXT_texture_filter_anisotropicMembers[] = {
    QZConstant("MAX_TEXTURE_MAX_ANISOTROPY_EXT", 0x84FF),
    QZConstant("TEXTURE_MAX_ANISOTROPY_EXT", 0x84FE),
};
}

const QZBindingClassInfo QZBindingWebGLExtensionEXT_texture_filter_anisotropic::classInfo = {
    "WebGLExtensionEXT_texture_filter_anisotropic", &QZBindingWebGLExtension::classInfo, kQZBindingWebGLExtensionEXT_texture_filter_anisotropicMembers,
    &QZMakeBinding<QZBindingWebGLExtensionEXT_texture_filter_anisotropic>};
