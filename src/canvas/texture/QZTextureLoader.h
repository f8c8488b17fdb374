#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Turns a texture's source into pixels: "http:" and "https:" URLs are
// fetched, "data:" URIs decoded, local files read (the "@2x" sibling on a
// scale-2 screen); images decode to premultiplied RGBA8, "pvr" files come
// back whole. It touches no GL and no texture, so a background queue may
// run it; the texture takes the result on the main thread. Failures are
// logged here.
class QZTextureLoader {
public:
    struct Options {
        // Images wider or higher are refused before any pixel memory is
        // taken (the GL limit, capped at what a 16-bit size field holds).
        int maxDimension = 0;
        float screenScale = 1;
    };

    struct Result {
        bool hasPixels = false;
        // Premultiplied RGBA8 rows, top row first; or the whole PVR file.
        std::vector<uint8_t> pixels;
        bool dimensionsKnown = false;
        int width = 0;
        int height = 0;
        std::optional<float> contentScale; // set when the "@2x" file was used
        bool isCompressed = false;
        bool tooLarge = false; // the size is known, the pixels were refused
        bool overPixelBudget = false; // refused for the pixel count, not a side
        // The file was read but holds no image it can decode: reading it
        // again gives the same answer.
        bool undecodable = false;
    };

    static Result loadPixelsFromPath(const std::string& path, const Options& options);

    // How long fetching a URL may take, in seconds, before it fails like an
    // unreachable one. A fetch that never ends would otherwise hold the
    // serial background queue, and every load waiting behind it, for good.
    // Any thread; later fetches use the new value.
    static double remoteTimeout();
    static void setRemoteTimeout(double seconds);

    static bool isRemoteUrl(const std::string& path);
    static bool isDataUri(const std::string& path);

    // The path with "@2x" just before the extension of its file name
    // ("a/b.c.png" gives "a/b.c@2x.png"; no extension: "@2x" at the end).
    static std::string retinaSiblingPath(const std::string& path);
    // The extension of the file name, without the dot; empty when none.
    static std::string pathExtension(const std::string& path);

private:
    static Result loadRemote(const std::string& path, const Options& options);
    static Result loadLocal(const std::string& path, const Options& options);
    static Result loadPVR(const std::string& path);
    static Result resultFromDecodedBytes(const std::vector<uint8_t>& bytes, const Options& options, bool& decoded,
                                         std::string& failure);
};
