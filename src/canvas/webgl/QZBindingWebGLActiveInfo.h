/*
 * Declares a plain record of one active attribute or uniform. Its fields default to zero and
 * empty, and createJSObject is handed all three values at once.
 */
#pragma once

#include "host/QZBindingBase.h"

#include <GLES2/gl2.h>

#include <string>

// What getActiveAttrib and getActiveUniform report: read-only `size`,
// `type` and `name`.
class QZBindingWebGLActiveInfo : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    static JSObjectRef createJSObject(JSContextRef context, QZJavaScriptView* view, GLint size, GLenum type,
                                      std::string name);

    GLint size = 0;
    GLenum type = 0;
    std::string name;
};
