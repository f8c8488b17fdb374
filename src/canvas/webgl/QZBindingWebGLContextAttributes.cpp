/*
 * Registers WebGLContextAttributes with six constant members: alpha and depth are 1, and stencil,
 * antialias, premultipliedAlpha and preserveDrawingBuffer are 0. The class has no factory.
 */
#include "canvas/webgl/QZBindingWebGLContextAttributes.h"

namespace {
constexpr QZBindingMember kQZBindingWebGLContextAttributesMembers[] = {
    QZConstant("alpha", 1),
    QZConstant("depth", 1),
    QZConstant("stencil", 0),
    QZConstant("antialias", 0),
    QZConstant("premultipliedAlpha", 0),
    QZConstant("preserveDrawingBuffer", 0),
};
}

const QZBindingClassInfo QZBindingWebGLContextAttributes::classInfo = {"WebGLContextAttributes",
                                                                       &QZBindingBase::classInfo, kQZBindingWebGLContextAttributesMembers, nullptr};
