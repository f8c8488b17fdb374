#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct Bitmap;
class SingleLineText;

struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
};

// Draws the views that lie above a GL layer into a frame of RGBA8
// premultiplied pixels (top row first), blending over what is there.
// Coordinates are points from the current origin; scale is pixels per
// point. Everything is clipped to the frame.
class OverlayCanvas {
public:
    OverlayCanvas(std::vector<uint8_t>& pixels, int width, int height, float scale);

    void setOrigin(float x, float y)
    {
        originX_ = x;
        originY_ = y;
    }
    float originX() const { return originX_; }
    float originY() const { return originY_; }

    void fillRect(Rect rect, Color color);
    void strokeRect(Rect rect, float lineWidth, Color color);
    // Corners rounded with the radius (clamped to half the shorter side);
    // the stroke lies inside the rectangle.
    void fillRoundedRect(Rect rect, float radius, Color color);
    void strokeRoundedRect(Rect rect, float radius, float lineWidth, Color color);
    // The bitmap scaled into the rectangle (nearest pixel).
    void drawImage(Rect rect, const Bitmap& image);
    // One line of UTF-8 text (as SingleLineText makes it ready: bad bytes
    // as U+FFFD, line breaks and tabs as spaces), its top-left corner at
    // (x, y), size in points; in the system's sans-serif bold face, with
    // another installed face for the characters it lacks (its missing-glyph
    // box for those no face has), right-to-left scripts in their own order;
    // plain boxes, one a character, where the system has no such face.
    void drawText(float x, float y, const std::string& utf8, float size, Color color);
    // The text centred in the rectangle.
    void drawCentredText(Rect area, const std::string& text, float size, Color color);
    // The width drawText would give the text.
    float measureText(const std::string& text, float size);

    // A line of text made to fit a width, as a label does: the size goes
    // down a point at a time, to minSize at the least, until the text fits;
    // text still too wide at minSize is cut between two characters a reader
    // sees (grapheme clusters: never inside a UTF-8 sequence, nor between a
    // letter and its marks) and ends in "..."; empty when not even that
    // fits.
    struct FittedText {
        std::string text;
        float size = 0;
    };
    FittedText fitText(const std::string& text, float size, float minSize, float width);

    float scale() const { return scale_; }

private:
    float measureLine(const SingleLineText& line, float size);
    void drawBoxes(float x, float y, const SingleLineText& text, float size, Color color);
    // Coverage of the pixel centre by a rounded rectangle, by distance.
    void fillRounded(Rect rect, float radius, float inset, Color color, bool ring);
    void blendPixel(int x, int y, const float premultiplied[4], float coverage);
    // Pixels x0 to x1 (not included) of row y covered whole.
    void fillRow(int y, int x0, int x1, const float premultiplied[4]);

    std::vector<uint8_t>& pixels_;
    int width_;
    int height_;
    float scale_;
    float originX_ = 0;
    float originY_ = 0;
};

} // namespace platform
