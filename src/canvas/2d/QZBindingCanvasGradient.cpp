/*
 * Implements the script method addColorStop on the native gradient a binding holds, and registers
 * the CanvasGradient class with that one method, under the base binding class.
 */
#include "canvas/2d/QZBindingCanvasGradient.h"

#include "canvas/2d/QZCanvasGradient.h"
#include "canvas/QZColor.h"
#include "host/QZNumber.h"
#include "host/QZScriptValue.h"

JSValueRef QZBindingCanvasGradient::_func_addColorStop(JSContextRef ctx, size_t argc, const JSValueRef argv[])
{
    // With fewer than two arguments, or on an object made by `new` in a script (nothing held), the
    // call does nothing and returns no value.
    if (argc < 2 || !held_)
        return nullptr;
    const float offset = QZCheckedFloat(scriptValueToNumberFast(ctx, argv[0]));
    // Written so that NaN fails it too.
    if (!(offset >= 0 && offset <= 1))
        return nullptr;
    // The colour is converted first; addStop takes the colour before the offset, the reverse of
    // the script call's order.
    held_->addStop(scriptValueToColor(ctx, argv[1]), offset);
    return nullptr;
}

namespace {
constexpr QZBindingMember kQZBindingCanvasGradientMembers[] = {
    QZFunction<&QZBindingCanvasGradient::_func_addColorStop>("addColorStop"),
};
} // namespace

const QZBindingClassInfo QZBindingCanvasGradient::classInfo = {"CanvasGradient", &QZBindingBase::classInfo, kQZBindingCanvasGradientMembers,
                                                               &QZMakeBinding<QZBindingCanvasGradient>};
