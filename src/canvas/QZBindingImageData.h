#pragma once

#include "canvas/texture/QZDrawable.h"
#include "host/QZBindingBase.h"

#include <cstddef>
#include <memory>

class QZImageData;

// The script's ImageData: one QZImageData, shown to scripts as
// unpremultiplied bytes in a Uint8ClampedArray (`data`) made at the first
// read. Once that array exists it is the truth about the pixels: every use
// (imageData(), texture()) premultiplies it into the pixels again, so that
// repeated puts of the same data do not drift.
class QZBindingImageData : public QZBindingBase, public QZDrawable {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    ~QZBindingImageData() override;

    // Holds the image data (none: an empty ImageData, as `new` makes).
    void initWithImageData(std::shared_ptr<QZImageData> imageData);

    // What the 2D context binding uses: a new script ImageData over the
    // pixels (none without a view or image data) ...
    static JSObjectRef createJSObjectWithImageData(JSContextRef context, QZJavaScriptView* view,
                                                   std::shared_ptr<QZImageData> imageData);
    // ... and the pixels of a script value with the script's edits applied;
    // none when the value is not an ImageData or holds no pixels.
    static std::shared_ptr<QZImageData> imageDataFromValue(JSContextRef context, JSValueRef value);

    // The image data with the script's edits applied; none for an empty one.
    std::shared_ptr<QZImageData> imageData();
    // QZDrawable: a new texture of imageData(); none for an empty one.
    std::shared_ptr<QZTexture> texture() override;

    bool hasDataArray() const { return dataArray_ != nullptr; }

    // The filled Uint8ClampedArray of the pixels, or none (logged) when the
    // array could not be made: bigger than byteLimit, or no memory.
    static JSObjectRef makeDataArray(JSContextRef context, const QZImageData* imageData, size_t byteLimit);

    void detachFromScriptObject() override;

    JSValueRef _get_width(JSContextRef context);
    JSValueRef _get_height(JSContextRef context);
    JSValueRef _get_data(JSContextRef context);

private:
    void releaseDataArray();

    std::shared_ptr<QZImageData> imageData_;
    JSObjectRef dataArray_ = nullptr; // protected while kept
};
