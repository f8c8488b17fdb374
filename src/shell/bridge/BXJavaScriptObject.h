#pragma once

#include "shell/bridge/BXObject.h"

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <optional>
#include <string>

class BXContextHandle;

// Stands for a script object in native code: messages sent to it call the
// script object's function of the same name (up to the first ":"), or, for
// "setX:" selectors without such a function, set property x. It keeps the
// object protected while it lives, and knows its context without holding
// it: once the script view lets go of the context the proxy answers
// nothing and touches nothing. Main thread only.
class BXJavaScriptObject : public BXObject {
public:
    // None when either is missing.
    static std::shared_ptr<BXJavaScriptObject> initWithScriptObject(JSObjectRef object, JSContextRef context);
    BXJavaScriptObject(JSObjectRef object, JSGlobalContextRef context, std::shared_ptr<BXContextHandle> handle);
    ~BXJavaScriptObject() override;

    // Null once the context is gone.
    JSGlobalContextRef context() const;
    JSObjectRef object() const;
    const std::shared_ptr<BXContextHandle>& contextHandle() const { return handle_; }

    bool respondsToSelector(const std::string& selector) const override;
    std::optional<BXMethodSignature> methodSignatureForSelector(const std::string& selector) const override;
    void forwardInvocation(BXInvocation& invocation) override;

    // "setVolume:" gives "volume"; none for selectors of another shape.
    static std::optional<std::string> setterPropertyName(const std::string& selector);

    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    // The script value that answers a selector, or null.
    JSValueRef scriptFunctionForSelector(const std::string& selector) const;

    JSObjectRef object_; // protected while the context lives
    JSGlobalContextRef context_; // not held: see handle_
    std::shared_ptr<BXContextHandle> handle_;
};
