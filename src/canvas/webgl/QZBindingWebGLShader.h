/*
 * Declares the shader wrapper. Its own behaviour is an invalidate that deletes the shader name.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A GL shader name (`createShader`).
class QZBindingWebGLShader : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void invalidate() override;
};
