#include "host/input/QZScriptDeliveryScope.h"

#include "host/QZBindingBase.h"
#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "host/QZWeakScriptObject.h"

QZScriptDeliveryScope::QZScriptDeliveryScope(QZBindingBase& binding, const QZWeakScriptObject& jsSelf)
{
    if (!binding.scriptView || !binding.jsObject)
        return;
    JSContextRef context = binding.scriptView->jsGlobalContext();
    if (!context)
        return;
    binding_ = binding.shared_from_this();
    JSObjectRef object = jsSelf.get(context);
    if (!object) {
        // Its finalizer is still to come.
        scriptObjectDead_ = true;
        return;
    }
    JSValueProtect(context, object);
    object_ = object;
    context_ = context;
}

QZScriptDeliveryScope::~QZScriptDeliveryScope()
{
    // The view's context, unless the view let go of it during the call.
    if (object_)
        unprotectScriptValue(binding_->scriptContext(), object_);
}
