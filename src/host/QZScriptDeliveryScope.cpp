#include "host/QZScriptDeliveryScope.h"

#include "host/QZBindingBase.h"
#include "host/QZFinalizerScope.h"
#include "host/QZScriptValue.h"

QZScriptDeliveryScope::QZScriptDeliveryScope(QZBindingBase& binding)
    : binding_(binding.weak_from_this().lock())
{
    // A binding whose last owner is letting go of it (its destructor runs)
    // has nobody to report to; inside a finalizer the engine must not be
    // called at all.
    if (!binding_ || QZFinalizerScope::isActive())
        return;
    JSContextRef context = binding.scriptContext();
    if (!context || !binding.jsObject)
        return;
    JSObjectRef object = binding.liveScriptObject();
    if (!object) {
        // Judged dead, its finalizer still to come.
        scriptObjectDead_ = true;
        return;
    }
    JSValueProtect(context, object);
    object_ = object;
    context_ = context;
}

QZScriptDeliveryScope::~QZScriptDeliveryScope()
{
    // The view's context, unless the view let go of it during the report.
    if (object_)
        unprotectScriptValue(binding_->scriptContext(), object_);
}
