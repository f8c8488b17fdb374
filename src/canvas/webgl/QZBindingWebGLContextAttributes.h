#pragma once

#include "host/QZBindingBase.h"

// What getContextAttributes reports: fixed numeric constants, since every
// WebGL canvas is made the same way.
class QZBindingWebGLContextAttributes : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }
};
