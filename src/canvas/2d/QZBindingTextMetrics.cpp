/*
 * Wraps a measured-text record in a TextMetrics script object. The object exposes width and the
 * actual bounding-box ascent and descent as read-only numbers. The record is copied in once at
 * creation. Each getter turns one float field into a script number.
 */
#include "canvas/2d/QZBindingTextMetrics.h"

#include "host/QZJavaScriptView.h"

JSObjectRef QZBindingTextMetrics::createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view,
                                                           QZTextMetrics metrics)
{
    // Unlike the fill-style bindings, a null context also gives null here.
    if (!ctx || !view)
        return nullptr;
    auto binding = std::make_shared<QZBindingTextMetrics>();
    // The record is stored by value, so a later change of font or transform never alters a metrics
    // object already handed out.
    binding->metrics_ = metrics;
    return QZBindingBase::createJSObjectWithContext(ctx, view, binding);
}

JSValueRef QZBindingTextMetrics::_get_width(JSContextRef ctx)
{
    // Each getter widens one float field to a double for the script number; the three getters
    // share no other state.
    return JSValueMakeNumber(ctx, static_cast<double>(metrics_.width));
}

JSValueRef QZBindingTextMetrics::_get_actualBoundingBoxAscent(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, static_cast<double>(metrics_.ascent));
}

JSValueRef QZBindingTextMetrics::_get_actualBoundingBoxDescent(JSContextRef ctx)
{
    return JSValueMakeNumber(ctx, static_cast<double>(metrics_.descent));
}

namespace {
constexpr QZBindingMember kQZBindingTextMetricsMembers[] = {
    QZReadOnlyProperty<&QZBindingTextMetrics::_get_width>("width"),
    QZReadOnlyProperty<&QZBindingTextMetrics::_get_actualBoundingBoxAscent>("actualBoundingBoxAscent"),
    QZReadOnlyProperty<&QZBindingTextMetrics::_get_actualBoundingBoxDescent>("actualBoundingBoxDescent"),
};
} // namespace

const QZBindingClassInfo QZBindingTextMetrics::classInfo = {"TextMetrics", &QZBindingBase::classInfo, kQZBindingTextMetricsMembers,
                                                            &QZMakeBinding<QZBindingTextMetrics>};
