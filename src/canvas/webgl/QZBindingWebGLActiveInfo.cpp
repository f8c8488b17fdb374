/*
 * Builds the WebGLActiveInfo script object. createJSObject copies a size, type and name into a new
 * binding and wraps it for the view, and the member table exposes those three values as read-only
 * fields.
 */
#include "canvas/webgl/QZBindingWebGLActiveInfo.h"

JSObjectRef QZBindingWebGLActiveInfo::createJSObject(JSContextRef context, QZJavaScriptView* view, GLint size,
                                                     GLenum type, std::string name)
{
    auto info = std::make_shared<QZBindingWebGLActiveInfo>();
    info->size = size;
    info->type = type;
    info->name = std::move(name);
    return createJSObjectWithContext(context, view, std::move(info));
}

namespace {
constexpr QZBindingMember kQZBindingWebGLActiveInfoMembers[] = {
    QZReadOnlyField<&QZBindingWebGLActiveInfo::size>("size"),
    QZReadOnlyField<&QZBindingWebGLActiveInfo::type>("type"),
    QZReadOnlyField<&QZBindingWebGLActiveInfo::name>("name"),
};
}

const QZBindingClassInfo QZBindingWebGLActiveInfo::classInfo = {"WebGLActiveInfo", &QZBindingBase::classInfo, kQZBindingWebGLActiveInfoMembers,
                                                                nullptr};
