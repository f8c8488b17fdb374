#pragma once

#include "canvas/2d/QZBindingFillStyle.h"

#include <memory>

class QZCanvasPattern;

// The script object of a pattern ("CanvasPattern"), with no script members.
// It holds the native pattern; each wrap makes a new script object. One
// made by `new` in a script holds none, and fillStyle ignores it.
//
// The 2D binding hands patterns out and takes them back:
//   JSObjectRef object = QZBindingCanvasPattern::createJSObjectWithContext(ctx, scriptView, pattern);
//   std::shared_ptr<QZCanvasPattern> pattern = QZBindingCanvasPattern::patternFromJSValue(ctx, value);
// (createPattern's repetition text: QZCanvasPattern::repeatFromText.)
class QZBindingCanvasPattern : public QZBindingFillStyle<QZBindingCanvasPattern, QZCanvasPattern> {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    // The pattern of a value whose binding is a pattern binding, else none.
    static std::shared_ptr<QZCanvasPattern> patternFromJSValue(JSContextRef ctx, JSValueRef value)
    {
        return heldFromJSValue(ctx, value);
    }

    const std::shared_ptr<QZCanvasPattern>& pattern() const { return held_; }
};
