#pragma once

// The result of measuring a line of text, in canvas units: the line's
// typographic width and how far its glyphs reach above (ascent) and below
// (descent) the chosen baseline.
struct QZTextMetrics {
    float width = 0;
    float ascent = 0;
    float descent = 0;
};
