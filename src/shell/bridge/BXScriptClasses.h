#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <vector>

class BXClass;
class BXContextState;
class BXObject;

// The script classes of the bridge and the objects made from them: per
// native class one class for its constructor object and one for its
// instance wrappers (each with the superclass's as parent), and the one
// class of NativeMethod objects. Script classes serve every context group;
// the objects belong to one.
class BXScriptClasses {
public:
    static JSObjectRef makeConstructor(JSContextRef context, const std::shared_ptr<BXContextState>& state,
                                       const BXClass& cls);
    static JSObjectRef makeWrapper(JSContextRef context, const std::shared_ptr<BXContextState>& state,
                                   std::shared_ptr<BXObject> object);
    // A new callable object over the selectors; its prototype is the
    // engine's function prototype, so call, apply and bind work.
    static JSObjectRef makeNativeMethod(JSContextRef context, std::vector<std::string> candidates);

private:
    static JSClassRef classObjectClass(const BXClass& cls);
    static JSClassRef instanceClass(const BXClass& cls);
    static JSClassRef nativeMethodClass();
};
