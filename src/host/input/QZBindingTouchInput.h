#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/QZJSString.h"
#include "host/QZTouchDelegate.h"

#include <array>
#include <cstdint>

// Hands the platform's touches to scripts as "touchstart", "touchmove" and
// "touchend" with two arguments: the remaining touches and the changed ones.
// Both arrays and up to 16 touch objects are made once and reused for every
// call, so a touch allocates nothing after warm-up; scripts tell touches
// apart by `identifier` and copy what they keep.
//
// Made, it becomes the script view's touch delegate (replacing an earlier
// one); once its script object is collected it delivers nothing and leaves
// the view.
class QZBindingTouchInput : public QZBindingEventedBase, public QZTouchDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    static constexpr uint32_t kMaxTouches = 16;

    QZBindingTouchInput();
    ~QZBindingTouchInput() override;

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;
    void detachFromScriptObject() override;

    using QZBindingEventedBase::triggerEvent;
    void triggerEvent(const std::string& type, const platform::TouchSet& all, const platform::TouchSet& changed,
                      const platform::TouchSet& remaining) override;

    // The script identifier of a touch: the same number for one touch from
    // its beginning to its end.
    static uint32_t identifierOf(const platform::Touch& touch);

    uint32_t touchesInPool() const { return touchesInPool_; }

private:
    void growPool(JSContextRef context, uint32_t size);
    void writeTouch(JSContextRef context, JSObjectRef object, const platform::Touch& touch);
    void releaseScriptValues();
    void leaveScriptView();

    QZJSString jsLengthName_{"length"};
    QZJSString jsIdentifierName_{"identifier"};
    QZJSString jsPageXName_{"pageX"};
    QZJSString jsPageYName_{"pageY"};
    QZJSString jsClientXName_{"clientX"};
    QZJSString jsClientYName_{"clientY"};
    // Protected while kept.
    JSObjectRef jsRemainingTouches_ = nullptr;
    JSObjectRef jsChangedTouches_ = nullptr;
    std::array<JSObjectRef, kMaxTouches> jsTouchesPool_{};
    uint32_t touchesInPool_ = 0;
};
