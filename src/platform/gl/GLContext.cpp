#include "platform/gl/GLContext.h"

#include "platform/gl/GLBackend.h"
#include "platform/gl/GLShareGroup.h"
#include "platform/Log.h"

namespace platform {

namespace {

// What is current on this thread. The record holds the context, so a
// context cannot be freed while it is current; the plain pointer lets a
// context that is being destroyed (when the record itself goes at thread
// exit) tell that it is still current.
thread_local std::shared_ptr<GLContext> currentRecord;
thread_local GLContext* currentContext = nullptr;

} // namespace

std::shared_ptr<GLContext> GLContext::create(std::shared_ptr<GLShareGroup> group)
{
    if (!group)
        group = GLShareGroup::create();
    if (!group)
        return nullptr;
    void* handle = GLBackend::shared().createContext(group->anchorHandle());
    if (!handle)
        return nullptr;
    std::shared_ptr<GLContext> context(new GLContext());
    context->group_ = std::move(group);
    context->handle_ = handle;
    return context;
}

GLContext::~GLContext()
{
    GLBackend& backend = GLBackend::shared();
    if (currentContext == this) {
        backend.makeCurrent(nullptr);
        currentContext = nullptr;
    }
    backend.destroyContext(handle_);
}

std::shared_ptr<GLShareGroup> GLContext::shareGroup() const
{
    return group_;
}

bool GLContext::setCurrent(std::shared_ptr<GLContext> context)
{
    if (context.get() == currentContext)
        return true;
    if (!GLBackend::shared().makeCurrent(context ? context->handle_ : nullptr))
        return false;
    // The previous context may be freed here, when the record was its last
    // holder; it is no longer current, so its destructor only destroys it.
    std::shared_ptr<GLContext> previous = std::move(currentRecord);
    currentContext = context.get();
    currentRecord = std::move(context);
    previous.reset();
    return true;
}

GLContext* GLContext::current()
{
    return currentContext;
}

void* GLContext::nativeHandle() const
{
    return handle_;
}

} // namespace platform
