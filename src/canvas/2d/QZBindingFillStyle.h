#pragma once

#include "host/QZBindingBase.h"

#include <memory>

class QZJavaScriptView;

// The base of the script objects that hold one native fill style (a
// gradient or a pattern). Each wrap makes a new script object, even for the
// same native object; one made by `new` in a script holds none. Self is the
// binding class, Native what it holds.
template <typename Self, typename Native>
class QZBindingFillStyle : public QZBindingBase {
public:
    using QZBindingBase::createJSObjectWithContext;
    // A new script object holding `held`; null without a view or without
    // anything to hold.
    static JSObjectRef createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view,
                                                 std::shared_ptr<Native> held)
    {
        if (!view || !held)
            return nullptr;
        auto binding = std::make_shared<Self>();
        binding->initWithContext(ctx, 0, nullptr);
        binding->held_ = std::move(held);
        return QZBindingBase::createJSObjectWithContext(ctx, view, std::move(binding));
    }

    void detachFromScriptObject() override
    {
        held_.reset();
        QZBindingBase::detachFromScriptObject();
    }

protected:
    // What a value whose binding is a Self holds, else none.
    static std::shared_ptr<Native> heldFromJSValue(JSContextRef ctx, JSValueRef value)
    {
        Self* binding = QZBindingBase::fromValueAs<Self>(ctx, value);
        return binding ? binding->held_ : nullptr;
    }

    std::shared_ptr<Native> held_;
};
