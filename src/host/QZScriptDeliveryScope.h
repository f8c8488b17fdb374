#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>

class QZBindingBase;

// One report from native code to a binding's script object: an event, a
// completion's callback, a delegate call. The collector judges objects dead
// at some allocation and finalizes them lazily, at any later one; a script
// object's finalizer lets go of its binding, which frees the binding when
// the script object held the last reference. A report therefore opens this
// scope before it makes or calls anything:
//   - the binding is held until the scope ends;
//   - a script object that still lives is protected until then, so no
//     allocation of the report (the event object, its properties, the
//     callback's arguments) can finalize it;
//   - a script object the collector has judged dead is not protected (that
//     would keep garbage whose finalizer is due), and the report delivers
//     nothing: context() is null. Nor is anything delivered without a
//     context (teardown), from inside a finalizer, or to a binding whose
//     script object was never watched (QZBindingBase::watchScriptObject).
// Scopes nest (a listener may cause another report). Main thread only.
class QZScriptDeliveryScope {
public:
    explicit QZScriptDeliveryScope(QZBindingBase& binding);
    // `leaveView` runs when the script object turns out dead: a binding the
    // view calls on its own (an input delegate) stops being given reports.
    template <typename LeaveView>
    QZScriptDeliveryScope(QZBindingBase& binding, LeaveView&& leaveView) : QZScriptDeliveryScope(binding)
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
    // The live script object, protected while the scope stands; else null.
    JSObjectRef scriptObject() const { return object_; }

private:
    std::shared_ptr<QZBindingBase> binding_;
    JSContextRef context_ = nullptr;
    JSObjectRef object_ = nullptr;
    bool scriptObjectDead_ = false;
};
