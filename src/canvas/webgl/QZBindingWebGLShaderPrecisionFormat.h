/*
 * Declares the record of one shader precision query: three integers that default to 0, set only
 * through createJSObject.
 */
#pragma once

#include "host/QZBindingBase.h"

#include <GLES2/gl2.h>

// What getShaderPrecisionFormat reports: read-only `rangeMin`, `rangeMax`
// and `precision`.
class QZBindingWebGLShaderPrecisionFormat : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    static JSObjectRef createJSObject(JSContextRef context, QZJavaScriptView* view, GLint rangeMin, GLint rangeMax,
                                      GLint precision);

    GLint rangeMin = 0;
    GLint rangeMax = 0;
    GLint precision = 0;
};
