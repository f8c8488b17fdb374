#pragma once

#include <JavaScriptCore/JavaScript.h>

// The one root of everything the engine stores as a script object's private
// data. Callbacks can be handed any object (a foreign `this`, a primitive
// turned object, another class's instance), so every reader checks the kind
// before it casts.
class QZPrivateData {
public:
    enum class Kind {
        BindingReference,
        Constructor,
        Namespace,
        BlockFunction,
        // The native-object bridge's objects (src/shell/bridge).
        BridgeConstructor,
        BridgeInstance,
        BridgeMethod,
        BridgeContext,
    };

    virtual ~QZPrivateData() = default;
    virtual Kind kind() const = 0;

    // The private data of a value, or null for primitives and objects that
    // carry none.
    static QZPrivateData* of(JSContextRef context, JSValueRef value);
    static QZPrivateData* of(JSObjectRef object);
};
