/*
 * Keeps GL names mapped to weakly watched script objects. add clears any old entry for the name
 * through remove before watching the new object; lookup needs both a context and an entry; clear
 * lets go of every script object, then erases all names.
 */
#include "canvas/webgl/QZWebGLRegistry.h"

void QZWebGLRegistry::add(JSContextRef context, GLuint name, JSObjectRef object)
{
    // The old watch is cleared here; otherwise operator[] would hand back the stale entry still
    // watching the previous object.
    remove(context, name);
    QZWeakScriptObject& entry = entries_[name];
    if (context && object)
        entry.watch(context, object);
}

void QZWebGLRegistry::remove(JSContextRef context, GLuint name)
{
    auto it = entries_.find(name);
    if (it == entries_.end())
        return;
    it->second.clear(context);
    entries_.erase(it);
}

JSValueRef QZWebGLRegistry::lookup(JSContextRef context, GLuint name) const
{
    auto it = entries_.find(name);
    if (!context || it == entries_.end())
        return nullptr;
    return it->second.get(context);
}

std::vector<GLuint> QZWebGLRegistry::names() const
{
    std::vector<GLuint> all;
    all.reserve(entries_.size());
    for (const auto& [name, entry] : entries_)
        all.push_back(name);
    return all;
}

void QZWebGLRegistry::clear(JSContextRef context)
{
    // Script objects are released before their map nodes are destroyed.
    dropScriptObjects(context);
    entries_.clear();
}

void QZWebGLRegistry::dropScriptObjects(JSContextRef context)
{
    for (auto& [name, entry] : entries_)
        entry.clear(context);
}
