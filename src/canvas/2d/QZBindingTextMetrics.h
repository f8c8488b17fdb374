#pragma once

#include "canvas/text/QZTextMetrics.h"
#include "host/QZBindingBase.h"

class QZJavaScriptView;

// The result of measureText ("TextMetrics"): three read-only numbers over a
// QZTextMetrics record, which never changes once the object is made.
class QZBindingTextMetrics : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    using QZBindingBase::createJSObjectWithContext;
    // A new script object over the metrics; null without a view.
    static JSObjectRef createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view, QZTextMetrics metrics);

    const QZTextMetrics& metrics() const { return metrics_; }

    JSValueRef _get_width(JSContextRef ctx);
    JSValueRef _get_actualBoundingBoxAscent(JSContextRef ctx);
    JSValueRef _get_actualBoundingBoxDescent(JSContextRef ctx);

private:
    QZTextMetrics metrics_;
};
