#include "canvas/webgl/QZBindingWebGLActiveInfo.h"

#include "host/QZScriptValue.h"

JSObjectRef QZBindingWebGLActiveInfo::createJSObject(JSContextRef context, QZJavaScriptView* view, GLint size,
                                                     GLenum type, std::string name)
{
    auto info = std::make_shared<QZBindingWebGLActiveInfo>();
    info->size = size;
    info->type = type;
    info->name = std::move(name);
    return createJSObjectWithContext(context, view, std::move(info));
}

JSValueRef QZBindingWebGLActiveInfo::_get_size(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, size);
}

JSValueRef QZBindingWebGLActiveInfo::_get_type(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, type);
}

JSValueRef QZBindingWebGLActiveInfo::_get_name(JSContextRef ctx)
{
    return stringToScriptValue(ctx, name);
}

namespace {
constexpr QZBindingMember kQZBindingWebGLActiveInfoMembers[] = {
    QZReadOnlyProperty<&QZBindingWebGLActiveInfo::_get_size>("size"),
    QZReadOnlyProperty<&QZBindingWebGLActiveInfo::_get_type>("type"),
    QZReadOnlyProperty<&QZBindingWebGLActiveInfo::_get_name>("name"),
};
}

const QZBindingClassInfo QZBindingWebGLActiveInfo::classInfo = {"WebGLActiveInfo", &QZBindingBase::classInfo, kQZBindingWebGLActiveInfoMembers,
                                                                nullptr};
