#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>

class QZBindingBase;
class QZWeakScriptObject;

// One call from the platform into an input binding's script object. The
// platform calls such a binding on its own, also while the view tears down
// or after the collector has judged the script object dead with its
// finalizer still to come; only a live object in a live view gets the call.
// While the scope stands, a listener may make another binding the delegate
// (dropping the view's reference to this one) or let the script object go:
// both wait until the scope ends.
class QZScriptDeliveryScope {
public:
    // `leaveView` runs when the script object turns out dead: from then on
    // the binding should be given nothing more to deliver.
    template <typename LeaveView>
    QZScriptDeliveryScope(QZBindingBase& binding, const QZWeakScriptObject& jsSelf, LeaveView&& leaveView)
        : QZScriptDeliveryScope(binding, jsSelf)
    {
        if (scriptObjectDead_)
            leaveView();
    }
    ~QZScriptDeliveryScope();
    QZScriptDeliveryScope(const QZScriptDeliveryScope&) = delete;
    QZScriptDeliveryScope& operator=(const QZScriptDeliveryScope&) = delete;

    // The view's context while there is a live script object to deliver to,
    // else null: deliver nothing.
    JSContextRef context() const { return context_; }

private:
    QZScriptDeliveryScope(QZBindingBase& binding, const QZWeakScriptObject& jsSelf);

    std::shared_ptr<QZBindingBase> binding_;
    JSContextRef context_ = nullptr;
    JSObjectRef object_ = nullptr; // protected while the scope stands
    bool scriptObjectDead_ = false;
};
