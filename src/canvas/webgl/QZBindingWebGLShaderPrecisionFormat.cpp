/*
 * Builds the record that getShaderPrecisionFormat returns, and exposes its three fields to scripts
 * as read-only properties. The class has no factory, so createJSObject is the only place here that
 * makes one.
 */
#include "canvas/webgl/QZBindingWebGLShaderPrecisionFormat.h"

JSObjectRef QZBindingWebGLShaderPrecisionFormat::createJSObject(JSContextRef context, QZJavaScriptView* view,
                                                                GLint rangeMin, GLint rangeMax, GLint precision)
{
    // The values are copied into a new shared record. createJSObjectWithContext then gives it to a
    // script object, which holds it from then on.
    auto format = std::make_shared<QZBindingWebGLShaderPrecisionFormat>();
    format->rangeMin = rangeMin;
    format->rangeMax = rangeMax;
    format->precision = precision;
    return createJSObjectWithContext(context, view, std::move(format));
}

namespace {
// Each entry binds a script property to a field. Read-only access means scripts cannot alter the
// reported values.
constexpr QZBindingMember kQZBindingWebGLShaderPrecisionFormatMembers[] = {
    QZReadOnlyField<&QZBindingWebGLShaderPrecisionFormat::rangeMin>("rangeMin"),
    QZReadOnlyField<&QZBindingWebGLShaderPrecisionFormat::rangeMax>("rangeMax"),
    QZReadOnlyField<&QZBindingWebGLShaderPrecisionFormat::precision>("precision"),
};
}

const QZBindingClassInfo QZBindingWebGLShaderPrecisionFormat::classInfo = {
    "WebGLShaderPrecisionFormat", &QZBindingBase::classInfo, kQZBindingWebGLShaderPrecisionFormatMembers, nullptr};
