#pragma once

#include "host/QZBindingEventedBase.h"
#include "host/QZWindowEventsDelegate.h"

// Turns the script view's pause, resume and size changes into "pagehide",
// "pageshow" and "resize". Made, it becomes the view's window-events
// delegate (replacing an earlier one); once its script object is collected
// it fires nothing and leaves the view.
class QZBindingWindowEvents : public QZBindingEventedBase, public QZWindowEventsDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    QZBindingWindowEvents();
    ~QZBindingWindowEvents() override;

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void prepareGarbageCollection() override;

    void resume() override;
    void pause() override;
    void resize() override;

private:
    // Fires with one event object; nothing once the script object is dead.
    void fire(const char* type);
    void leaveScriptView();
};
