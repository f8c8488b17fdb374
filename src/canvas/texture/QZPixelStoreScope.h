#pragma once

#include <GLES2/gl2.h>

// Pixel-store state belongs to the current GL context, which may be a
// script's WebGL context with its own alignment, row length and skips (and,
// under ES 3, a pixel buffer bound). An internal upload or read-back sets
// tightly packed rows for its one transfer and gives the script its state
// back afterwards.
class QZPixelStoreScope {
public:
    enum class Transfer { Upload, ReadBack };

    explicit QZPixelStoreScope(Transfer transfer);
    ~QZPixelStoreScope();

    // The current context speaks OpenGL ES 3 or later (pixel buffers,
    // separate read and draw framebuffers).
    static bool contextIsES3();

    QZPixelStoreScope(const QZPixelStoreScope&) = delete;
    QZPixelStoreScope& operator=(const QZPixelStoreScope&) = delete;

private:
    struct Names {
        GLenum alignment;
        GLenum rowLength;
        GLenum skipRows;
        GLenum skipPixels;
        GLenum buffer;
        GLenum bufferBinding;
    };
    static Names namesFor(Transfer transfer);

    Names names_;
    bool hasRowState_ = false;
    bool hasBuffers_ = false;
    GLint alignment_ = 4;
    GLint rowLength_ = 0;
    GLint skipRows_ = 0;
    GLint skipPixels_ = 0;
    GLint buffer_ = 0;
};
