#include "canvas/2d/QZBindingCanvasPattern.h"

#include "canvas/2d/QZCanvasPattern.h"

JSObjectRef QZBindingCanvasPattern::createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view,
                                                              std::shared_ptr<QZCanvasPattern> pattern)
{
    if (!view || !pattern)
        return nullptr;
    auto binding = std::make_shared<QZBindingCanvasPattern>();
    binding->initWithContext(ctx, 0, nullptr);
    binding->pattern_ = std::move(pattern);
    return QZBindingBase::createJSObjectWithContext(ctx, view, std::move(binding));
}

std::shared_ptr<QZCanvasPattern> QZBindingCanvasPattern::patternFromJSValue(JSContextRef ctx, JSValueRef value)
{
    QZBindingCanvasPattern* binding = fromValueAs<QZBindingCanvasPattern>(ctx, value);
    return binding ? binding->pattern_ : nullptr;
}

void QZBindingCanvasPattern::detachFromScriptObject()
{
    pattern_.reset();
    QZBindingBase::detachFromScriptObject();
}

const QZBindingClassInfo QZBindingCanvasPattern::classInfo = {"CanvasPattern", &QZBindingBase::classInfo, {},
                                                              &QZMakeBinding<QZBindingCanvasPattern>};
