#pragma once

#include "host/QZBindingBase.h"
#include "host/QZProtectedValue.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImagePickerControllerDelegate.h"
#include "platform/ui/PopoverControllerDelegate.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class PopoverController;
}

// Asks the user for a picture ("ImagePicker") and hands it to the script as
// a ready image: `getPicture(callback, options)` calls back with
// (undefined, image) or (message). One request at a time; while it shows,
// the picker's script object stays alive. The picker is closed before its
// callback runs, so the callback may ask again; that picker shows once the
// last one has gone.
class QZBindingImagePicker : public QZBindingBase,
                             public platform::ImagePickerControllerDelegate,
                             public platform::PopoverControllerDelegate {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    QZBindingImagePicker();
    ~QZBindingImagePicker() override;

    void createWithJSObject(JSObjectRef object, QZJavaScriptView* view) override;
    void detachFromScriptObject() override;

    // Native operations.
    void successCallback(JSContextRef context, size_t argc, const JSValueRef argv[]);
    void errorCallback(JSContextRef context, const std::string& message);
    void closePicker(JSContextRef context);
    platform::Bitmap reduceImageSize(const platform::Bitmap& image) const;
    static bool isSourceTypeAvailable(const std::string& name);
    static platform::ImagePickerController::SourceType getSourceTypeClass(const std::string& name);

    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::ImagePickerController& picker,
                                                            const platform::PickedMedia& info) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    void popoverControllerDidDismissPopover(platform::PopoverController& popover) override;

    bool isShowing() const { return picker_ != nullptr; }
    int32_t pickerType() const { return pickerType_; }
    float maxJsWidth() const { return maxJsWidth_; }
    float maxJsHeight() const { return maxJsHeight_; }
    float maxTexWidth() const { return maxTexWidth_; }
    float maxTexHeight() const { return maxTexHeight_; }
    const std::shared_ptr<platform::ImagePickerController>& picker() const { return picker_; }
    const std::shared_ptr<platform::PopoverController>& popover() const { return popover_; }

    JSValueRef _func_getPicture(JSContextRef context, size_t argc, const JSValueRef argv[]);
    JSValueRef _func_isSourceTypeAvailable(JSContextRef context, size_t argc, const JSValueRef argv[]);

private:
    // The limits of a request from its options.
    void readLimits(JSContextRef context, JSValueRef options, std::string& sourceName, platform::Rect& popupRect);
    bool present(const platform::Rect& popupRect);
    void call(JSContextRef context, const QZProtectedValue& callback, size_t argc, const JSValueRef argv[]);
    // Ends the running request: closes the picker, then calls its function.
    void answer(JSContextRef context, size_t argc, const JSValueRef argv[]);
    void errorAnswer(JSContextRef context, const std::string& message);
    // The dismissal of a closed picker is over.
    void previousPickerGone(const platform::ImagePickerController* gone);

    // The one owner of the callback's protection while a picker shows.
    QZProtectedValue callback_;
    std::shared_ptr<platform::ImagePickerController> picker_;
    std::shared_ptr<platform::PopoverController> popover_;
    int32_t pickerType_ = 0;
    float maxJsWidth_ = 0;
    float maxJsHeight_ = 0;
    float maxTexWidth_ = 0;
    float maxTexHeight_ = 0;
    // The script object, protected while the picker shows.
    QZProtectedValue selfProtection_;
    // The last picker closed while it is still being dismissed; a new
    // request waits for it to go, then shows in waitingRect_.
    std::weak_ptr<platform::ImagePickerController> leaving_;
    bool presentWhenGone_ = false;
    platform::Rect waitingRect_;
};
