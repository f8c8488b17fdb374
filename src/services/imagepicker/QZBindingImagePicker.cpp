/*
 * Shows the system image picker for a script and hands the chosen picture back as an image object.
 * getPicture protects the callback and the script object, caps the picture size from the texture
 * limit and the options, builds a picker (inside a popover on a pad, unless the source is the
 * camera) and presents it from the window's root view controller. The delegate reports then end
 * the request through answer or closePicker: the callback gets (undefined, image) on success or a
 * message as its only argument. A picker still being dismissed from the last request delays the
 * next presentation until its dismissal completes (previousPickerGone).
 */
#include "services/imagepicker/QZBindingImagePicker.h"

#include "canvas/QZBindingImage.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZJavaScriptView.h"
#include "host/QZScriptDeliveryScope.h"
#include "host/QZScriptValue.h"
#include "platform/Log.h"
#include "platform/Value.h"
#include "platform/media/BitmapScaler.h"
#include "platform/system/Device.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

using platform::ImagePickerController;

namespace {

// Without a GL context to ask, the smallest limit any device has.
constexpr int kFallbackTextureSize = 2048;

// Used both when getPicture cannot present and when a presentation that waited for the previous
// picker fails.
const char* const kCannotShow = "The picker cannot be shown: there is no window to show it in.";

struct SourceName {
    const char* name;
    ImagePickerController::SourceType type;
};
// Searched by name in both isSourceTypeAvailable and getSourceTypeClass; a name not listed reads
// as unavailable, and maps to PhotoLibrary.
constexpr SourceName kSourceNames[] = {
    {"PhotoLibrary", ImagePickerController::SourceType::PhotoLibrary},
    {"SavedPhotosAlbum", ImagePickerController::SourceType::SavedPhotosAlbum},
    {"Camera", ImagePickerController::SourceType::Camera},
};

// A finite number option, or none.
std::optional<double> numberOption(const platform::Value::Dictionary& options, const char* name)
{
    auto it = options.find(name);
    // A NaN reads as absent, so the caller's default stays in force.
    if (it == options.end() || !it->second.isNumber() || std::isnan(it->second.asNumber()))
        return std::nullopt;
    return it->second.asNumber();
}

} // namespace

QZBindingImagePicker::QZBindingImagePicker() = default;

// Clears the delegates so that the platform objects cannot report into a binding that is gone.
QZBindingImagePicker::~QZBindingImagePicker()
{
    if (picker_)
        picker_->setDelegate(nullptr);
    if (popover_)
        popover_->setDelegate(nullptr);
}

void QZBindingImagePicker::createWithJSObject(JSObjectRef object, QZJavaScriptView* view)
{
    QZBindingBase::createWithJSObject(object, view);
    watchScriptObject();
}

void QZBindingImagePicker::detachFromScriptObject()
{
    // The script object goes (at teardown: with its context): nobody is
    // left to call back.
    if (picker_)
        closePicker(scriptContext());
    callback_.release(scriptContext());
    selfProtection_.release(scriptContext());
    QZBindingBase::detachFromScriptObject();
}

// ---- Native operations -----------------------------------------------------

bool QZBindingImagePicker::isSourceTypeAvailable(const std::string& name)
{
    for (const SourceName& source : kSourceNames) {
        if (name == source.name)
            return ImagePickerController::isSourceTypeAvailable(source.type);
    }
    return false;
}

ImagePickerController::SourceType QZBindingImagePicker::getSourceTypeClass(const std::string& name)
{
    for (const SourceName& source : kSourceNames) {
        if (name == source.name)
            return source.type;
    }
    return ImagePickerController::SourceType::PhotoLibrary;
}

void QZBindingImagePicker::call(JSContextRef context, const QZProtectedValue& callback, size_t argc,
                                const JSValueRef argv[])
{
    QZScriptDeliveryScope delivery(*this);
    // No callback runs without a context, or when the stored callback is not an object.
    if (!context || !delivery.context() || !callback || !JSValueIsObject(context, callback.get()))
        return;
    scriptView->invokeCallback(callback.object(), delivery.scriptObject(), argc, argv);
}

void QZBindingImagePicker::successCallback(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    call(context, callback_, argc, argv);
}

void QZBindingImagePicker::errorCallback(JSContextRef context, const std::string& message)
{
    if (!context)
        return;
    // The message goes to the same callback as a picture, as its first argument.
    JSValueRef argv[1] = {stringToScriptValue(context, message)};
    successCallback(context, 1, argv);
}

void QZBindingImagePicker::errorAnswer(JSContextRef context, const std::string& message)
{
    // Without a context no callback can run: the picker is only closed.
    if (!context) {
        closePicker(context);
        return;
    }
    JSValueRef argv[1] = {stringToScriptValue(context, message)};
    answer(context, 1, argv);
}

void QZBindingImagePicker::closePicker(JSContextRef context)
{
    // Held until the end: the platform objects may be in one of our
    // delegate calls.
    std::shared_ptr<ImagePickerController> picker = std::move(picker_);
    std::shared_ptr<platform::PopoverController> popover = std::move(popover_);
    // A presentation still waiting for the previous picker is dropped with the request.
    presentWhenGone_ = false;
    if (picker) {
        picker->setDelegate(nullptr);
        // Only a picker that was presented is dismissed; leaving_ holds it weakly, so that present
        // can tell while it is still going away.
        if (platform::ViewController* presenter = picker->presentingViewController()) {
            std::weak_ptr<QZBindingBase> weak = weak_from_this();
            // The completion holds the binding weakly and remembers which picker it was for, so
            // that a binding already gone, or a later dismissal, is not confused with it.
            auto gone = [weak, shown = picker.get()] {
                if (auto self = std::static_pointer_cast<QZBindingImagePicker>(weak.lock()))
                    self->previousPickerGone(shown);
            };
            if (presenter->dismissViewController(true, gone))
                leaving_ = picker;
        }
    }
    // Only the pad layout (pickerType_ 1) made a popover.
    if (pickerType_ == 1 && popover) {
        popover->setDelegate(nullptr);
        popover->dismissPopover(true);
    }
    callback_.release(context);
    if (picker) {
        picker.reset();
        platform::Log::line("picker released");
    }
    if (pickerType_ == 1 && popover) {
        popover.reset();
        platform::Log::line("popup released");
    }
    // Released last, since this protection is what keeps the binding's script object, and through
    // it the binding, alive.
    selfProtection_.release(context);
}

platform::Bitmap QZBindingImagePicker::reduceImageSize(const platform::Bitmap& image) const
{
    const float scale = image.scale > 0 ? image.scale : 1;
    const float width = image.width / scale;
    const float height = image.height / scale;
    if (!(width > 0) || !(height > 0))
        return platform::BitmapScaler::scale(image, 1, 1);
    // Fits the picture inside the texture limits while keeping its aspect; for example 4000x3000
    // at scale 1 with limits 2048x2048 gives factor min(0.512, 0.683) = 0.512, so 2048x1536.
    const float factor = std::min(maxTexWidth_ / width, maxTexHeight_ / height);
    // A limit of nothing still leaves a pixel.
    const long newWidth = std::max(1L, std::lroundf(width * factor));
    const long newHeight = std::max(1L, std::lroundf(height * factor));
    // Clamped to the original size, so a picture is never enlarged.
    return platform::BitmapScaler::scale(image, static_cast<int>(std::min<long>(newWidth, image.width)),
                                         static_cast<int>(std::min<long>(newHeight, image.height)));
}

void QZBindingImagePicker::answer(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Kept through the call: closing lets go of what held the binding.
    const std::shared_ptr<QZBindingBase> keep = shared_from_this();
    // Taken out of the fields, so closePicker leaves them alone and a callback that calls
    // getPicture again can store its own function there.
    QZProtectedValue callback = std::move(callback_);
    QZProtectedValue self = std::move(selfProtection_);
    // The picker goes first, so that the callback may ask for another
    // picture; the function and the script object stay protected until the
    // call is over.
    closePicker(context);
    call(context, callback, argc, argv);
    callback.release(scriptContext());
    self.release(scriptContext());
}

void QZBindingImagePicker::imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                                              const platform::PickedMedia& info)
{
    // The picker reaches this binding through a plain pointer, and closing
    // lets go of the protection of the script object, its last other owner.
    const std::shared_ptr<QZBindingBase> held = shared_from_this();
    JSContextRef context = scriptContext();
    // With no script to answer or no picture, the request ends without a callback.
    if (!context || !scriptView || !info.originalImage) {
        closePicker(context);
        return;
    }
    const platform::Bitmap& original = *info.originalImage;
    platform::Bitmap reduced;
    const platform::Bitmap* picked = &original;
    // Scaled only when its pixel size exceeds a limit; otherwise the original becomes the texture
    // unchanged.
    if (original.width * original.scale > maxTexWidth_ || original.height * original.scale > maxTexHeight_) {
        reduced = reduceImageSize(original);
        picked = &reduced;
    }
    std::shared_ptr<QZTexture> texture = QZTexture::createWithImage(*picked);
    auto image = std::make_shared<QZBindingImage>();
    image->initWithContext(context, 0, nullptr);
    image->setTexture(texture, info.referenceUrl);
    JSObjectRef object = QZBindingBase::createJSObjectWithContext(context, scriptView, image);
    // The script object holds the image, the image its texture.
    image.reset();
    texture.reset();
    JSValueRef argv[2] = {JSValueMakeUndefined(context), object};
    if (object)
        answer(context, 2, argv);
    else
        errorAnswer(context, "The picture could not be made into an image.");
}

void QZBindingImagePicker::imagePickerControllerDidCancel(ImagePickerController&)
{
    const std::shared_ptr<QZBindingBase> held = shared_from_this();
    // A cancel reaches the callback as the message "User cancelled".
    errorAnswer(scriptContext(), "User cancelled");
}

void QZBindingImagePicker::popoverControllerDidDismissPopover(platform::PopoverController&)
{
    const std::shared_ptr<QZBindingBase> held = shared_from_this();
    // A popover dismissed by the user ends the request without calling back.
    closePicker(scriptContext());
}

// ---- Helpers ---------------------------------------------------------------

void QZBindingImagePicker::readLimits(JSContextRef context, JSValueRef options, std::string& sourceName,
                                      platform::Rect& popupRect)
{
    // Limits are kept in points and in pixels; for example a texture size of 4096 at scale 2 gives
    // 2048 points, and a maxWidth option of 500 then gives maxJsWidth_ 500 and maxTexWidth_ 1000.
    const float scale = platform::Screen::main().scale() > 0 ? platform::Screen::main().scale() : 1;
    int textureSize = QZTexture::maxTextureSize();
    if (textureSize <= 0)
        textureSize = kFallbackTextureSize;
    const float limit = static_cast<float>(textureSize) / scale;
    float maxWidth = limit;
    float maxHeight = limit;
    sourceName = "PhotoLibrary";
    // Without options the popover anchors at a 1x1 rectangle at the origin.
    popupRect = {0, 0, 1, 1};
    if (options && JSValueIsObject(context, options)) {
        std::optional<platform::Value> native = scriptValueToNativeObject(context, options);
        if (native && native->isDictionary()) {
            const auto& fields = native->asDictionary();
            auto source = fields.find("sourceType");
            if (source != fields.end() && source->second.isString())
                sourceName = source->second.asString();
            maxWidth = static_cast<float>(numberOption(fields, "maxWidth").value_or(maxWidth));
            maxHeight = static_cast<float>(numberOption(fields, "maxHeight").value_or(maxHeight));
            popupRect.x = static_cast<float>(numberOption(fields, "popupX").value_or(0));
            popupRect.y = static_cast<float>(numberOption(fields, "popupY").value_or(0));
            popupRect.width = static_cast<float>(numberOption(fields, "popupWidth").value_or(1));
            popupRect.height = static_cast<float>(numberOption(fields, "popupHeight").value_or(1));
        }
    }
    maxJsWidth_ = std::min(maxWidth, limit);
    maxJsHeight_ = std::min(maxHeight, limit);
    maxTexWidth_ = maxJsWidth_ * scale;
    maxTexHeight_ = maxJsHeight_ * scale;
}

bool QZBindingImagePicker::present(const platform::Rect& popupRect)
{
    // The root view controller of the script view's window.
    platform::View* top = scriptView;
    // Climbs to the topmost view, which must be a window with a root view controller for anything
    // to show.
    while (top && top->superview())
        top = top->superview();
    auto* window = dynamic_cast<platform::Window*>(top);
    if (!window || !window->rootViewController())
        return false;
    const auto& root = window->rootViewController();
    const std::shared_ptr<ImagePickerController> leaving = leaving_.lock();
    // Reports success now; previousPickerGone presents with the saved rectangle once the dismissal
    // completes.
    if (leaving && leaving->presentingViewController()) {
        // The last request's picker is still going away: this one shows
        // once it has gone.
        presentWhenGone_ = true;
        waitingRect_ = popupRect;
        return true;
    }
    // For the popover, success is whether it actually became visible.
    if (pickerType_ == 1) {
        popover_->presentFromRect(popupRect, *root->view(), platform::PopoverController::Any, true);
        return popover_->isPopoverVisible();
    }
    return root->presentViewController(picker_, true);
}

void QZBindingImagePicker::previousPickerGone(const ImagePickerController* gone)
{
    // Only the dismissal of the picker last closed counts; a completion for an older one does
    // nothing.
    if (leaving_.lock().get() != gone)
        return;
    leaving_.reset();
    // If the request was closed meanwhile there is nothing left to show.
    if (!presentWhenGone_ || !picker_)
        return;
    presentWhenGone_ = false;
    if (!present(waitingRect_))
        errorAnswer(scriptContext(), kCannotShow);
}

// ---- Script functions ------------------------------------------------------

JSValueRef QZBindingImagePicker::_func_getPicture(JSContextRef context, size_t argc, const JSValueRef argv[])
{
    // Without a callback argument the call does nothing.
    if (argc < 1)
        return nullptr;
    // One request at a time: the picker field is set until closePicker ends the request.
    if (picker_) {
        platform::Log::line("ImagePicker: a picture is being chosen already; the new request is refused");
        return nullptr;
    }
    if (!JSValueIsObject(context, argv[0]) || !JSObjectIsFunction(context, const_cast<JSObjectRef>(argv[0]))) {
        platform::Log::line("ImagePicker: getPicture needs a function to call back; nothing is shown");
        return nullptr;
    }
    // Held protected so that the function stays alive while it is only a local, whichever way this
    // call ends.
    QZProtectedValue request(context, argv[0]);
    std::string sourceName;
    platform::Rect popupRect;
    readLimits(context, argc >= 2 ? argv[1] : nullptr, sourceName, popupRect);

    if (!isSourceTypeAvailable(sourceName)) {
        // Called from here, not through the field: the function may ask
        // again, and that request's function goes there.
        JSValueRef message[1] = {stringToScriptValue(context, "sourceType `" + sourceName +
                                                                  "` is not available on this device or the source "
                                                                  "collection is empty.")};
        call(context, request, 1, message);
        request.release(scriptContext());
        return nullptr;
    }
    // A pad shows the library sources in a popover; the camera, and every source on other devices,
    // is presented full screen.
    const bool pad = platform::Device::current().userInterfaceIdiom() == platform::Device::Idiom::Pad;
    pickerType_ = pad && sourceName != "Camera" ? 1 : 0;
    picker_ = std::make_shared<ImagePickerController>();
    picker_->setDelegate(this);
    picker_->setSourceType(getSourceTypeClass(sourceName));
    picker_->setMediaTypes({ImagePickerController::kMediaTypeImage});
    if (pickerType_ == 1) {
        popover_ = std::make_shared<platform::PopoverController>(picker_);
        popover_->setDelegate(this);
    }
    // From here the request owns the function, and the script object is protected until
    // closePicker releases it.
    callback_ = std::move(request);
    selfProtection_ = QZProtectedValue(context, jsObject);
    // A failed presentation answers with an error, which also closes the picker and drops both
    // protections.
    if (!present(popupRect))
        errorAnswer(context, kCannotShow);
    return nullptr;
}

JSValueRef QZBindingImagePicker::_func_isSourceTypeAvailable(JSContextRef context, size_t argc,
                                                             const JSValueRef argv[])
{
    if (argc < 1)
        return nullptr;
    std::optional<std::string> name = scriptValueToString(context, argv[0]);
    // A value that does not convert to a string reads as unavailable.
    return JSValueMakeBoolean(context, name && isSourceTypeAvailable(*name));
}

namespace {
// The two functions scripts can call on an ImagePicker object.
constexpr QZBindingMember kQZBindingImagePickerMembers[] = {
    QZFunction<&QZBindingImagePicker::_func_getPicture>("getPicture"),
    QZFunction<&QZBindingImagePicker::_func_isSourceTypeAvailable>("isSourceTypeAvailable"),
};
} // namespace

// Registered as "ImagePicker", inheriting the base binding's class info and made through
// QZMakeBinding.
const QZBindingClassInfo QZBindingImagePicker::classInfo = {"ImagePicker", &QZBindingBase::classInfo, kQZBindingImagePickerMembers,
                                                            &QZMakeBinding<QZBindingImagePicker>};
