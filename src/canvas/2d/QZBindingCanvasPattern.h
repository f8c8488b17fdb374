#pragma once

#include "host/QZBindingBase.h"

#include <memory>

class QZCanvasPattern;
class QZJavaScriptView;

// The script object of a pattern ("CanvasPattern"), with no script members.
// It holds the native pattern; each wrap makes a new script object. One
// made by `new` in a script holds none, and fillStyle ignores it.
//
// The 2D binding hands patterns out and takes them back:
//   JSObjectRef object = QZBindingCanvasPattern::createJSObjectWithContext(ctx, scriptView, pattern);
//   std::shared_ptr<QZCanvasPattern> pattern = QZBindingCanvasPattern::patternFromJSValue(ctx, value);
// (createPattern's repetition text: QZCanvasPattern::repeatFromText.)
class QZBindingCanvasPattern : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    using QZBindingBase::createJSObjectWithContext;
    // A new script object holding the pattern; null without a view or a
    // pattern.
    static JSObjectRef createJSObjectWithContext(JSContextRef ctx, QZJavaScriptView* view,
                                                 std::shared_ptr<QZCanvasPattern> pattern);
    // The pattern of a value whose binding is a pattern binding, else none.
    static std::shared_ptr<QZCanvasPattern> patternFromJSValue(JSContextRef ctx, JSValueRef value);

    const std::shared_ptr<QZCanvasPattern>& pattern() const { return pattern_; }

    void detachFromScriptObject() override;

private:
    std::shared_ptr<QZCanvasPattern> pattern_;
};
