#include "canvas/texture/QZTextureLoader.h"

#include "canvas/texture/QZPVRFile.h"
#include "canvas/texture/QZPixelHelpers.h"
#include "canvas/texture/QZTexture.h"

#include "platform/net/DataUri.h"
#include "platform/net/HttpFetch.h"
#include "platform/media/ImageDecoder.h"
#include "platform/system/FileReader.h"
#include "platform/Log.h"
#include "platform/net/Url.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>

namespace {

std::atomic<double> remoteTimeoutSeconds{platform::HttpFetch::kDefaultTimeoutSeconds};

bool hasPrefix(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Where the file name starts: after the last slash.
size_t fileNameStart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The dot before the extension, or npos. A leading dot (".hidden") starts a
// name, not an extension.
size_t extensionDot(const std::string& path)
{
    const size_t nameStart = fileNameStart(path);
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart)
        return std::string::npos;
    return dot;
}

// The "@2x" file stands in for the image only where it is a regular file
// that lies, links resolved, in the image's own folder: the image's path
// was checked to stay inside the application folder, and a link beside it
// could lead anywhere.
bool loaderSiblingBeside(const std::string& path, const std::string& sibling)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(sibling, error))
        return false;
    const fs::path parent = fs::path(path).parent_path();
    const fs::path folder = fs::weakly_canonical(parent.empty() ? fs::path(".") : parent, error);
    if (error)
        return false;
    const fs::path resolved = fs::weakly_canonical(fs::path(sibling), error);
    return !error && resolved.parent_path() == folder;
}

void logNotFound(const std::string& path)
{
    platform::Log::line("Error Loading image " + platform::Url::redactedOnOneLine(path) + " - not found.");
}

// A file that is there but cannot be read says why.
void loaderLogUnread(const std::string& path, const platform::FileReader::Result& read)
{
    if (read.fault == platform::FileReader::Fault::Missing)
        logNotFound(path);
    else
        platform::Log::line("Error Loading image " + platform::Url::redactedOnOneLine(path) + " - " + read.reason +
                            ".");
}

} // namespace

bool QZTextureLoader::isRemoteUrl(const std::string& path)
{
    return hasPrefix(path, "http:") || hasPrefix(path, "https:");
}

bool QZTextureLoader::isDataUri(const std::string& path)
{
    return hasPrefix(path, "data:");
}

std::string QZTextureLoader::pathExtension(const std::string& path)
{
    const size_t dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string QZTextureLoader::retinaSiblingPath(const std::string& path)
{
    const size_t dot = extensionDot(path);
    if (dot == std::string::npos)
        return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

double QZTextureLoader::remoteTimeout()
{
    return remoteTimeoutSeconds.load();
}

void QZTextureLoader::setRemoteTimeout(double seconds)
{
    // Not a positive number: the platform's default, never "no limit".
    const bool usable = std::isfinite(seconds) && seconds > 0;
    remoteTimeoutSeconds.store(usable ? seconds : platform::HttpFetch::kDefaultTimeoutSeconds);
}

QZTextureLoader::Result QZTextureLoader::loadPixelsFromPath(const std::string& path, const Options& options)
{
    if (isRemoteUrl(path) || isDataUri(path))
        return loadRemote(path, options);
    return loadLocal(path, options);
}

QZTextureLoader::Result QZTextureLoader::resultFromDecodedBytes(const std::vector<uint8_t>& bytes, const Options& options,
                                                                bool& decoded, std::string& failure)
{
    Result result;
    platform::ImageDecoder::Result image = platform::ImageDecoder::decode(bytes.data(), bytes.size(), options.maxDimension);
    decoded = image.status != platform::ImageDecoder::Status::Failed;
    if (!decoded) {
        // What the file claims tells a damaged image from a lying one.
        failure = image.message + " (" + std::to_string(bytes.size()) + " bytes";
        if (image.width > 0 && image.height > 0)
            failure += ", claiming " + std::to_string(image.width) + "x" + std::to_string(image.height);
        failure += ")";
        result.undecodable = true;
        return result;
    }
    result.dimensionsKnown = true;
    result.width = image.width;
    result.height = image.height;
    if (image.status == platform::ImageDecoder::Status::TooLarge) {
        result.tooLarge = true;
        result.overPixelBudget = image.overPixelBudget;
        return result;
    }
    QZPixelHelpers::premultiplyPixels(image.rgba.data(), image.rgba.data(), image.rgba.size(), GL_RGBA);
    result.pixels = std::move(image.rgba);
    result.hasPixels = true;
    return result;
}

QZTextureLoader::Result QZTextureLoader::loadRemote(const std::string& path, const Options& options)
{
    const bool isUrl = isRemoteUrl(path);
    std::vector<uint8_t> bytes;
    bool fetched = false;
    if (isUrl) {
        platform::HttpFetch::Response response = platform::HttpFetch::get(path, remoteTimeout());
        fetched = response.ok;
        bytes = std::move(response.body);
    } else if (auto data = platform::DataUri::decode(path)) {
        fetched = true;
        bytes = std::move(*data);
    }
    bool decoded = false;
    std::string failure;
    Result result;
    if (fetched)
        result = resultFromDecodedBytes(bytes, options, decoded, failure);
    if (!decoded) {
        if (isUrl)
            platform::Log::line("Error Loading image from URL: " + platform::Url::redactedOnOneLine(path));
        else
            platform::Log::line("Error Loading image from Data URI.");
    }
    return result;
}

QZTextureLoader::Result QZTextureLoader::loadLocal(const std::string& path, const Options& options)
{
    // No file at all: a source refused before anything was looked up, and
    // said so then.
    if (path.empty())
        return Result();
    std::string used = path;
    std::optional<float> scale;
    // Exactly 2: a scale-3 screen takes the plain file, as on the device.
    if (options.screenScale == 2.0f) {
        const std::string sibling = retinaSiblingPath(path);
        if (loaderSiblingBeside(path, sibling)) {
            used = sibling;
            scale = 2.0f;
        }
    }

    Result result;
    if (pathExtension(used) == "pvr") {
        result = loadPVR(used);
    } else {
        std::vector<uint8_t> bytes;
        if (const platform::FileReader::Result read = platform::ImageDecoder::readFile(used, bytes); !read) {
            loaderLogUnread(used, read);
            return Result();
        }
        bool decoded = false;
        std::string failure;
        result = resultFromDecodedBytes(bytes, options, decoded, failure);
        if (!decoded) {
            platform::Log::line("Error Loading image " + platform::Url::redactedOnOneLine(used) +
                                " - cannot be decoded: " + failure + ".");
            return result;
        }
    }
    if (result.dimensionsKnown)
        result.contentScale = scale;
    return result;
}

QZTextureLoader::Result QZTextureLoader::loadPVR(const std::string& path)
{
    Result result;
    std::vector<uint8_t> bytes;
    std::optional<QZPVRFile::Header> header;
    if (const platform::FileReader::Result read = platform::ImageDecoder::readFile(path, bytes); !read) {
        loaderLogUnread(path, read);
        return result;
    }
    header = QZPVRFile::readHeader(bytes.data(), bytes.size());
    // A file cut short (or lying about its levels) is as unreadable as a
    // missing one; an unknown pixel format is reported at upload.
    const bool knownFormat = header && QZPVRFile::bitsPerPixel(header->pixelFormat) != 0;
    if (!header || (knownFormat && !QZPVRFile::levels(*header, bytes.size()))) {
        logNotFound(path);
        return result;
    }
    result.dimensionsKnown = true;
    result.width = static_cast<int>(std::min<uint32_t>(header->width, INT32_MAX));
    result.height = static_cast<int>(std::min<uint32_t>(header->height, INT32_MAX));
    result.isCompressed = true;
    result.hasPixels = true;
    result.pixels = std::move(bytes);
    return result;
}
