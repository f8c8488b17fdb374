#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Decodes PNG (libpng) and JPEG (libjpeg-turbo) images to straight (not
// premultiplied) RGBA8 rows, top row first. The size is read from the file
// and checked against the caller's limit before any pixel memory is taken,
// so a hostile header cannot make it allocate more than the limit allows.
// Safe from any thread.
class ImageDecoder {
public:
    enum class Status {
        Decoded,
        Failed,   // not an image it knows, or a damaged one
        TooLarge, // width or height above the limit; the size is reported
    };
    struct Result {
        Status status = Status::Failed;
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // width x height x 4 bytes when decoded
        std::string message;       // why it failed, for logs
    };

    static Result decode(const uint8_t* bytes, size_t size, int maxDimension);
    static Result decodeFile(const std::string& path, int maxDimension);

    // The whole file; false when it cannot be read.
    static bool readFile(const std::string& path, std::vector<uint8_t>& out);
};

} // namespace platform
