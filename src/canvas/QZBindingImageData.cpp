#include "canvas/QZBindingImageData.h"

#include "canvas/QZImageData.h"
#include "canvas/texture/QZTexture.h"
#include "host/QZExtraMemoryCost.h"
#include "host/QZJavaScriptView.h"
#include "host/QZScriptValue.h"
#include "host/QZTypedArray.h"

#include "platform/Log.h"

#include <string>

namespace {

// The script's edits, taken from the unpremultiplied array into the
// premultiplied pixels. The array's memory is reached last and used at once.
void applyDataArray(JSContextRef context, JSObjectRef dataArray, QZImageData& imageData)
{
    if (!context || !dataArray)
        return;
    size_t length = 0;
    const void* bytes = JSObjectGetTypedArrayBytes(context, dataArray, &length);
    // A buffer the script has detached has no bytes: the pixels stay.
    if (!bytes)
        return;
    imageData.premultiplyFrom(static_cast<const uint8_t*>(bytes), length);
}

} // namespace

QZBindingImageData::~QZBindingImageData()
{
    releaseDataArray();
}

void QZBindingImageData::initWithImageData(std::shared_ptr<QZImageData> imageData)
{
    QZBindingBase::initWithContext(nullptr, 0, nullptr);
    imageData_ = std::move(imageData);
}

JSObjectRef QZBindingImageData::createJSObjectWithImageData(JSContextRef context, QZJavaScriptView* view,
                                                            std::shared_ptr<QZImageData> imageData)
{
    if (!context || !view || !imageData)
        return nullptr;
    // The pixels live as long as the script object: the collector is told.
    QZReportExtraMemoryCost(context, imageData->byteLength());
    auto binding = std::make_shared<QZBindingImageData>();
    binding->initWithImageData(std::move(imageData));
    return QZBindingBase::createJSObjectWithContext(context, view, std::move(binding));
}

std::shared_ptr<QZImageData> QZBindingImageData::imageDataFromValue(JSContextRef context, JSValueRef value)
{
    auto* binding = QZBindingBase::fromValueAs<QZBindingImageData>(context, value);
    if (!binding || !binding->imageData_)
        return nullptr;
    applyDataArray(context, binding->dataArray_, *binding->imageData_);
    return binding->imageData_;
}

std::shared_ptr<QZImageData> QZBindingImageData::imageData()
{
    if (imageData_)
        applyDataArray(scriptContext(), dataArray_, *imageData_);
    return imageData_;
}

std::shared_ptr<QZTexture> QZBindingImageData::texture()
{
    std::shared_ptr<QZImageData> pixels = imageData();
    return pixels ? pixels->texture() : nullptr;
}

JSObjectRef QZBindingImageData::makeDataArray(JSContextRef context, const QZImageData* imageData, size_t byteLimit)
{
    if (!context)
        return nullptr;
    const size_t count = imageData ? imageData->byteLength() : 0;
    JSObjectRef array = nullptr;
    // Every byte is written here (the pixels are exactly count bytes), so the
    // array needs no zero-filled storage of the engine's.
    if (count <= byteLimit)
        array = JSObjectMakeUint8ClampedArrayFilledBy(context, count, [imageData](uint8_t* bytes, size_t length) {
            if (imageData)
                imageData->unpremultiplyTo(bytes, length);
        });
    if (!array) {
        platform::Log::line("Error: could not make the data array of " + std::to_string(count) +
                            " bytes for image data.");
        return nullptr;
    }
    return array;
}

void QZBindingImageData::detachFromScriptObject()
{
    releaseDataArray();
    QZBindingBase::detachFromScriptObject();
}

void QZBindingImageData::releaseDataArray()
{
    if (!dataArray_)
        return;
    // Without a context (the view let go of it) there is nothing left to
    // unprotect against.
    unprotectScriptValue(scriptContext(), dataArray_);
    dataArray_ = nullptr;
}

// ---- Script members ----------------------------------------------------------

JSValueRef QZBindingImageData::_get_width(JSContextRef context)
{
    return JSValueMakeNumber(context, imageData_ ? imageData_->width() : 0);
}

JSValueRef QZBindingImageData::_get_height(JSContextRef context)
{
    return JSValueMakeNumber(context, imageData_ ? imageData_->height() : 0);
}

JSValueRef QZBindingImageData::_get_data(JSContextRef context)
{
    if (dataArray_)
        return dataArray_;
    JSObjectRef array = makeDataArray(context, imageData_.get(), kQZMaxTypedArrayBytes);
    // Nothing is kept: a later read tries again.
    if (!array)
        return nullptr;
    JSValueProtect(context, array);
    dataArray_ = array;
    return dataArray_;
}

namespace {
constexpr QZBindingMember kQZBindingImageDataMembers[] = {
    QZReadOnlyProperty<&QZBindingImageData::_get_width>("width"),
    QZReadOnlyProperty<&QZBindingImageData::_get_height>("height"),
    QZReadOnlyProperty<&QZBindingImageData::_get_data>("data"),
};
} // namespace

const QZBindingClassInfo QZBindingImageData::classInfo = {"ImageData", &QZBindingBase::classInfo, kQZBindingImageDataMembers,
                                                          &QZMakeBinding<QZBindingImageData>};
