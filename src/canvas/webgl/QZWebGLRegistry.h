#pragma once

#include "host/QZWeakScriptObject.h"

#include <GLES2/gl2.h>
#include <JavaScriptCore/JavaScript.h>

#include <map>
#include <vector>

// GL names of one kind mapped back to the script objects that stand for
// them. An entry does not keep its script object alive: it watches it
// weakly, so that a wrapper the collector has judged dead but not finalized
// yet is never handed back to a script (its finalizer removes the entry
// later). Main thread only.
class QZWebGLRegistry {
public:
    QZWebGLRegistry() = default;
    QZWebGLRegistry(const QZWebGLRegistry&) = delete;
    QZWebGLRegistry& operator=(const QZWebGLRegistry&) = delete;

    // Replaces an entry of the same name. Without a context the name is
    // recorded with no script object (the context binding's own script
    // object is gone, so nobody can look it up any more).
    void add(JSContextRef context, GLuint name, JSObjectRef object);
    // Nothing for a name without an entry. The context may be null (teardown
    // after the view let go of it); inside a finalizer the unprotect waits.
    void remove(JSContextRef context, GLuint name);
    bool contains(GLuint name) const { return entries_.count(name) != 0; }
    // The live script object of the name, or null (no entry, or already dead).
    JSValueRef lookup(JSContextRef context, GLuint name) const;
    std::vector<GLuint> names() const;
    void clear(JSContextRef context);
    // Lets go of every script object and keeps the names.
    void dropScriptObjects(JSContextRef context);
    size_t size() const { return entries_.size(); }

private:
    std::map<GLuint, QZWeakScriptObject> entries_; // in map nodes: heap memory, as the weak reference needs
};
