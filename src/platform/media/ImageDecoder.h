#pragma once

#include "platform/system/FileReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes PNG (libpng) and JPEG (libjpeg-turbo) images to straight (not
// premultiplied) RGBA8 rows, top row first. The size is read from the file
// and checked against the caller's limits (the longest side and the number
// of pixels) before any pixel memory is taken, so a hostile header cannot
// make it allocate more than the limits allow. Safe from any thread.
class ImageDecoder {
public:
    enum class Status {
        Decoded,
        Failed,   // not an image it knows, or a damaged one
        TooLarge, // above a limit; the size is reported, message says which
    };
    // 8192 x 8192: 256 MiB of pixels. Far above any image a game draws, far
    // below what a small file claiming 16384 x 16384 would cost (1 GiB).
    static constexpr uint64_t kDefaultMaxPixels = uint64_t(8192) * 8192;
    struct Result {
        Status status = Status::Failed;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // width x height x 4 bytes when decoded
        std::string message;       // why it failed or was refused, for logs
        bool overPixelBudget = false; // refused for its pixel count alone
    };

    // The width and height are those the file claims whenever its header
    // could be read, decoded or not.
    static Result decode(const uint8_t* bytes, size_t size, int maxDimension,
                         uint64_t maxPixels = kDefaultMaxPixels);
    static Result decodeFile(const std::string& path, int maxDimension, uint64_t maxPixels = kDefaultMaxPixels);

    // Image files are read whole: a larger one is refused unread. The pixel
    // budget above bounds what any image file this size could decode to.
    static constexpr uint64_t kMaxFileBytes = uint64_t(256) * 1024 * 1024;
    // The whole file; the fault (false) when it cannot be read.
    static FileReader::Result readFile(const std::string& path, std::vector<uint8_t>& out);
};

} // namespace platform
