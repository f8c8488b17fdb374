/*
 * Lets the user pick a still image through the desktop file chooser. When there is no window host,
 * or the portal gives no answer, the picker instead registers itself in a process-wide waiting
 * slot, which tests and the panel's Cancel tap then drive. startChooser runs when the view
 * appears. Every path ends either in deliver, which decodes the file and passes it to the
 * delegate, or in the delegate's cancel call. finishWaiting clears the slot only while it still
 * names this picker. The destructor clears the slot and detaches the panel, so a later tap does
 * not reach a destroyed picker.
 */
#include "platform/ui/ImagePickerController.h"

#include "platform/Log.h"
#include "platform/media/ImageDecoder.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImagePickerControllerDelegate.h"
#include "platform/ui/OverlayCanvas.h"
#include "platform/ui/PortalFileChooser.h"
#include "platform/ui/Screen.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace platform {

namespace {

// An empty optional means the desktop's own pictures folder is used.
std::optional<std::string>& picturesFolderOverride()
{
    static std::optional<std::string> folder;
    return folder;
}

// Holds at most one picker; a picker that starts waiting later replaces an earlier one here.
ImagePickerController*& waiting()
{
    static ImagePickerController* picker = nullptr;
    return picker;
}

bool isImageFile(const std::filesystem::path& path)
{
    // Case-folded, so "Photo.JPG" counts. Files are judged by name only, never by content.
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg";
}

// The picker's own panel: a title and a Cancel button.
class PickerPanel : public View {
public:
    PickerPanel(Rect frame, ImagePickerController& picker) : View(frame), picker_(&picker) {}
    void forget() { picker_ = nullptr; }

    bool drawsOverlay() const override { return true; }
    void draw(OverlayCanvas& canvas) override
    {
        const Rect area = bounds();
        canvas.fillRect(area, Color{0.95f, 0.95f, 0.95f, 1});
        canvas.fillRect({0, 0, area.width, 44}, Color{0.85f, 0.85f, 0.88f, 1});
        canvas.drawCentredText({0, 0, area.width, 44}, "Photos", 17, Color{0, 0, 0, 1});
        canvas.drawText(area.width - 70, 12, "Cancel", 15, Color{0, 0.48f, 1, 1});
    }
    void touchesEnded(const TouchSet& touches, const TouchEvent&) override
    {
        if (!picker_ || touches.empty())
            return;
        const Rect place = frameInWindow();
        const Touch& touch = *touches.front();
        // The Cancel area is the right 80 points of the top 44-point bar, measured from the
        // panel's place in the window. On a 320-wide panel at the origin, a touch at (250, 20)
        // cancels (250 > 240) and one at (230, 20) does not.
        if (touch.y() - place.y < 44 && touch.x() - place.x > bounds().width - 80)
            picker_->cancel();
    }

private:
    ImagePickerController* picker_;
};

} // namespace

bool ImagePickerController::isSourceTypeAvailable(SourceType type)
{
    // Camera is never available. The other types need at least one regular image file in the
    // folder, and any error while reading the folder counts as unavailable.
    if (type == SourceType::Camera)
        return false;
    std::error_code error;
    std::filesystem::directory_iterator it(picturesFolder(), error);
    if (error)
        return false;
    // increment with an error_code reports failures through error instead of throwing.
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return false;
        if (it->is_regular_file(error) && isImageFile(it->path()))
            return true;
    }
    return false;
}

std::string ImagePickerController::picturesFolder()
{
    if (picturesFolderOverride())
        return *picturesFolderOverride();
    // g_get_user_special_dir can return null when no pictures folder is configured; the home
    // folder plus /Pictures is used then.
    if (const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES))
        return folder;
    return std::string(g_get_home_dir()) + "/Pictures";
}

void ImagePickerController::setPicturesFolderForTesting(std::optional<std::string> folder)
{
    picturesFolderOverride() = std::move(folder);
}

ImagePickerController::ImagePickerController() = default;

ImagePickerController::~ImagePickerController()
{
    finishWaiting();
    // Only a loaded view is reached. The panel forgets this picker, so its Cancel tap does nothing
    // afterwards.
    if (isViewLoaded()) {
        if (auto* panel = dynamic_cast<PickerPanel*>(view().get()))
            panel->forget();
    }
}

void ImagePickerController::loadView()
{
    setView(std::make_shared<PickerPanel>(Screen::main().bounds(), *this));
}

void ImagePickerController::viewDidAppear(bool)
{
    startChooser();
}

void ImagePickerController::viewDidDisappear(bool)
{
    finishWaiting();
    // Dropping the chooser lets a later appearance open a new one, since startChooser returns
    // early while one is kept.
    chooser_.reset();
}

void ImagePickerController::startChooser()
{
    // A repeated appearance while a request is open, through either the panel or the portal, does
    // nothing.
    if (waiting_ || chooser_)
        return;
    auto fallBack = [this] {
        waiting_ = true;
        waiting() = this;
    };
    // Headless runs skip the portal and wait for the simulation controls.
    if (!Application::shared().hasWindowHost()) {
        fallBack();
        return;
    }
    chooser_ = PortalFileChooser::open("Choose a picture", picturesFolder(),
                                       [this, fallBack](bool answered, std::optional<std::string> path) {
                                           // answered is false when the portal gave no reply, so
                                           // the picker falls back to its panel. An answer with no
                                           // path is the user cancelling.
                                           if (!answered) {
                                               fallBack();
                                               return;
                                           }
                                           if (path)
                                               deliver(*path);
                                           else if (delegate_)
                                               delegate_->imagePickerControllerDidCancel(*this);
                                       });
}

ImagePickerController* ImagePickerController::waitingPicker()
{
    return waiting();
}

void ImagePickerController::finishWaiting()
{
    waiting_ = false;
    if (waiting() == this)
        waiting() = nullptr;
}

bool ImagePickerController::pickFile(const std::string& path)
{
    // Only a waiting picker accepts a file. The wait ends before delivery, so the delegate's calls
    // see a picker that is no longer waiting.
    if (!waiting_)
        return false;
    finishWaiting();
    deliver(path);
    return true;
}

bool ImagePickerController::cancel()
{
    if (!waiting_)
        return false;
    finishWaiting();
    if (delegate_)
        delegate_->imagePickerControllerDidCancel(*this);
    return true;
}

void ImagePickerController::deliver(const std::string& path)
{
    // Held for the delegate's calls, which usually let go of the picker.
    std::shared_ptr<ViewController> keep = shared_from_this();
    ImageDecoder::Result decoded = ImageDecoder::decodeFile(path, kLargestDimension);
    // A file that fails to decode is reported as a cancel, so the delegate always gets one of its
    // two calls.
    if (decoded.status != ImageDecoder::Status::Decoded) {
        Log::line("ImagePickerController: cannot read the picture " + Url::redactedOnOneLine(path) + ": " +
                  decoded.message);
        if (delegate_)
            delegate_->imagePickerControllerDidCancel(*this);
        return;
    }
    auto image = std::make_shared<Bitmap>();
    image->width = decoded.width;
    image->height = decoded.height;
    // The pixels are stored as decoded, straight alpha at scale 1, as PickedMedia describes.
    image->scale = 1;
    image->premultiplied = false;
    image->rgba = std::move(decoded.rgba);
    PickedMedia info;
    info.originalImage = std::move(image);
    info.referenceUrl = Url::fileUrlForPath(path);
    if (delegate_)
        delegate_->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

} // namespace platform
