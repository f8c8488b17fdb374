#include "canvas/2d/QZBindingCanvasGradient.h"

#include "canvas/2d/QZCanvasGradient.h"
#include "canvas/QZColor.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"

JSObjectRef QZBindingCanvasGradient::createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view,
                                                               std::shared_ptr<QZCanvasGradient> gradient)
{
    if (!view || !gradient)
        return nullptr;
    auto binding = std::make_shared<QZBindingCanvasGradient>();
    binding->initWithContext(ctx, 0, nullptr);
    binding->gradient_ = std::move(gradient);
    return QZBindingBase::createJSObjectWithContext(ctx, view, std::move(binding));
}

std::shared_ptr<QZCanvasGradient> QZBindingCanvasGradient::gradientFromJSValue(JSContextRef ctx, JSValueRef value)
{
    QZBindingCanvasGradient* binding = fromValueAs<QZBindingCanvasGradient>(ctx, value);
    return binding ? binding->gradient_ : nullptr;
}

void QZBindingCanvasGradient::detachFromScriptObject()
{
    gradient_.reset();
    QZBindingBase::detachFromScriptObject();
}

JSValueRef QZBindingCanvasGradient::_func_addColorStop(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    if (argc < 2 || !gradient_)
        return nullptr;
    const float offset = QZCheckedFloat(scriptValueToNumberFast(ctx, argv[0]));
    // Written so that NaN fails it too.
    if (!(offset >= 0 && offset <= 1))
        return nullptr;
    gradient_->addStop(scriptValueToColor(ctx, argv[1]), offset);
    return nullptr;
}

namespace {
constexpr QZBindingMember kMembers[] = {
    QZFunction<&QZBindingCanvasGradient::_func_addColorStop>("addColorStop"),
};
} // namespace

const QZBindingClassInfo QZBindingCanvasGradient::classInfo = {"CanvasGradient", &QZBindingBase::classInfo, kMembers,
                                                               &QZMakeBinding<QZBindingCanvasGradient>};
