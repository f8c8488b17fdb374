#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A vertex array object name (`createVertexArrayOES` of the extension).
class QZBindingWebGLVertexArrayObjectOES : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void invalidate() override;
};
