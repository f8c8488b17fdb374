#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

class QZWebGLObjectRecords;

// Keeps draws inside the buffers they read. GL itself would read any index
// or vertex a script names, and treats attribute and index offsets as client
// memory addresses when no buffer is bound. Each check asks GL for the
// current attribute state (so vertex array objects need no bookkeeping) and
// answers 0 when the draw may go on, or the GL error the script sees instead.
// The context of the draw must be current.
class QZWebGLDrawCheck {
public:
    // Every enabled attribute array has a buffer; every one the program
    // reads holds vertexCount vertices (0: nothing is read).
    static GLenum checkAttributes(const QZWebGLObjectRecords& records, GLint maxAttributes, uint64_t vertexCount);

    static GLenum checkDrawArrays(const QZWebGLObjectRecords& records, GLint maxAttributes, GLint first,
                                  GLsizei count);
    static GLenum checkDrawElements(const QZWebGLObjectRecords& records, GLint maxAttributes, GLsizei count,
                                    GLenum type, GLintptr offset);

    // Bytes of one attribute value of the size and type; 0 when unknown.
    static uint64_t attributeBytes(GLint size, GLenum type);
};
