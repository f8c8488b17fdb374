/*
 * Registers WebGLUniformLocation under WebGLObject, with no members and no factory.
 */
#include "canvas/webgl/QZBindingWebGLUniformLocation.h"

const QZBindingClassInfo QZBindingWebGLUniformLocation::classInfo = {
    "WebGLUniformLocation", &QZBindingWebGLObject::classInfo, {}, nullptr};
