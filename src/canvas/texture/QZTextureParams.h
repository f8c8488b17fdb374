#pragma once

#include <GLES2/gl2.h>

// The four sampling parameters a texture wants and a storage last applied,
// in the order GL sees them at a bind. All 0 means "never applied".
struct QZTextureParams {
    GLint minFilter = 0;
    GLint magFilter = 0;
    GLint wrapS = 0;
    GLint wrapT = 0;

    static constexpr QZTextureParams linearClamped()
    {
        return {GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE};
    }
    static constexpr QZTextureParams linearRepeated() { return {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT}; }

    friend constexpr bool operator==(const QZTextureParams&, const QZTextureParams&) = default;
};
