#pragma once

#include "platform/media/Bitmap.h"

#include <memory>
#include <string>

namespace platform {

class ImagePickerController;

// What the user picked: the image as decoded (straight RGBA) and where it
// came from.
struct PickedMedia {
    std::shared_ptr<const Bitmap> originalImage;
    std::string referenceUrl;
};

// Told on the main thread how a picker's request ended.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                    const PickedMedia& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

} // namespace platform
