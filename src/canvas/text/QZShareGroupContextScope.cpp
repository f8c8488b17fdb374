/*
 * Decides at construction whether to switch contexts, and the destructor restores the earlier
 * context only when the constructor switched.
 */
#include "canvas/text/QZShareGroupContextScope.h"

#include "platform/gl/GLContext.h"

QZShareGroupContextScope::QZShareGroupContextScope(const std::shared_ptr<platform::GLContext>& groupContext)
{
    platform::GLContext* current = platform::GLContext::current();
    // With no group context, the scope only reports whether any context is current.
    if (!groupContext) {
        active_ = current != nullptr;
        return;
    }
    if (current && current->shareGroup() == groupContext->shareGroup()) {
        active_ = true;
        return;
    }
    if (current)
        previous_ = current->shared_from_this();
    switched_ = true;
    active_ = platform::GLContext::setCurrent(groupContext);
}

QZShareGroupContextScope::~QZShareGroupContextScope()
{
    if (switched_)
        platform::GLContext::setCurrent(previous_);
}
