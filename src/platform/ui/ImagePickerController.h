#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ImagePickerControllerDelegate;
class PortalFileChooser;

// Lets the user choose a still image. Once its view has appeared it asks
// the desktop's file chooser (when the application has a window and a
// portal answers), starting in the user's pictures folder; otherwise it
// shows a panel of its own and waits for the simulation controls (tests,
// headless runs) or a tap on its Cancel button. The chosen file is decoded
// and handed to the delegate; the delegate dismisses the picker. There is
// no camera. Main thread only.
class ImagePickerController : public ViewController {
public:
    enum class SourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
    static constexpr const char* kMediaTypeImage = "public.image";
    static constexpr int kLargestDimension = 16384;

    // The library and the saved-photos album are the pictures folder: there
    // while it holds at least one PNG or JPEG file.
    static bool isSourceTypeAvailable(SourceType type);
    // The user's pictures folder (XDG), unless a test named another.
    static std::string picturesFolder();
    static void setPicturesFolderForTesting(std::optional<std::string> folder);

    ImagePickerController();
    ~ImagePickerController() override;

    // Not held.
    void setDelegate(ImagePickerControllerDelegate* delegate) { delegate_ = delegate; }
    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType type) { sourceType_ = type; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- Simulation controls (tests; the panel's own Cancel button) ----
    // The picker waiting for a choice through its panel, if any.
    static ImagePickerController* waitingPicker();
    // The user picks this file; false when the picker is not waiting.
    bool pickFile(const std::string& path);
    // The user cancels; false when the picker is not waiting.
    bool cancel();
    bool isWaitingForChoice() const { return waiting_; }

private:
    void startChooser();
    void deliver(const std::string& path);
    void finishWaiting();

    ImagePickerControllerDelegate* delegate_ = nullptr;
    SourceType sourceType_ = SourceType::PhotoLibrary;
    std::vector<std::string> mediaTypes_{kMediaTypeImage};
    std::unique_ptr<PortalFileChooser> chooser_;
    bool waiting_ = false;
};

} // namespace platform
