/*
 * Declares the renderbuffer wrapper. It adds to the base only an invalidate that deletes its
 * renderbuffer name.
 */
#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

// A GL renderbuffer name (`createRenderbuffer`).
class QZBindingWebGLRenderbuffer : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void invalidate() override;
};
