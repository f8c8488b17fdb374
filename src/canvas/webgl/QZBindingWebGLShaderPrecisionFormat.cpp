#include "canvas/webgl/QZBindingWebGLShaderPrecisionFormat.h"

JSObjectRef QZBindingWebGLShaderPrecisionFormat::createJSObject(JSContextRef context, QZJavaScriptView* view,
                                                                GLint rangeMin, GLint rangeMax, GLint precision)
{
    auto format = std::make_shared<QZBindingWebGLShaderPrecisionFormat>();
    format->rangeMin = rangeMin;
    format->rangeMax = rangeMax;
    format->precision = precision;
    return createJSObjectWithContext(context, view, std::move(format));
}

JSValueRef QZBindingWebGLShaderPrecisionFormat::_get_rangeMin(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, rangeMin);
}

JSValueRef QZBindingWebGLShaderPrecisionFormat::_get_rangeMax(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, rangeMax);
}

JSValueRef QZBindingWebGLShaderPrecisionFormat::_get_precision(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, precision);
}

namespace {
constexpr QZBindingMember kQZBindingWebGLShaderPrecisionFormatMembers[] = {
    QZReadOnlyProperty<&QZBindingWebGLShaderPrecisionFormat::_get_rangeMin>("rangeMin"),
    QZReadOnlyProperty<&QZBindingWebGLShaderPrecisionFormat::_get_rangeMax>("rangeMax"),
    QZReadOnlyProperty<&QZBindingWebGLShaderPrecisionFormat::_get_precision>("precision"),
};
}

const QZBindingClassInfo QZBindingWebGLShaderPrecisionFormat::classInfo = {
    "WebGLShaderPrecisionFormat", &QZBindingBase::classInfo, kQZBindingWebGLShaderPrecisionFormatMembers, nullptr};
