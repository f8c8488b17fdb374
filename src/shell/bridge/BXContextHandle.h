#pragma once

#include <JavaScriptCore/JavaScript.h>

// Tells whether a script context that the bridge served still exists,
// without holding it: native objects that keep script values (proxies, the
// notification forwarder) must neither keep a script view's context group
// alive nor touch it once it is gone. The bridge invalidates the handle when
// the group releases its objects.
class BXContextHandle {
public:
    explicit BXContextHandle(JSGlobalContextRef context) : context_(context) {}
    BXContextHandle(const BXContextHandle&) = delete;
    BXContextHandle& operator=(const BXContextHandle&) = delete;

    // The context while it lives, else null.
    JSGlobalContextRef context() const { return alive_ ? context_ : nullptr; }
    bool isAlive() const { return alive_; }
    void invalidate() { alive_ = false; }

private:
    JSGlobalContextRef context_; // not held
    bool alive_ = true;
};
