/*
 * For one transfer direction, the scope saves the current context's pixel-store state, then sets
 * alignment 1 with zero row length and skips and unbinds any pixel buffer. The destructor sets
 * back each value it saved. Which values are touched depends on the version string and the
 * extension list.
 */
#include "canvas/texture/QZPixelStoreScope.h"

#include "canvas/QZGLState.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace {

// Returns true for strings like "OpenGL ES 3.0" whose first character after the prefix is a digit
// 3 to 9. A null string or any other prefix gives false.
bool versionIsES3OrLater()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    constexpr char kPrefix[] = "OpenGL ES ";
    if (!version || std::strncmp(version, kPrefix, sizeof kPrefix - 1) != 0)
        return false;
    return version[sizeof kPrefix - 1] >= '3' && version[sizeof kPrefix - 1] <= '9';
}

// Only whole names match. A hit inside a longer name is skipped, and the search goes on from the
// next character.
bool hasExtension(const char* name)
{
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + 1, name)) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

} // namespace

bool QZPixelStoreScope::contextIsES3()
{
    return versionIsES3OrLater();
}

QZPixelStoreScope::Names QZPixelStoreScope::namesFor(Transfer transfer)
{
    if (transfer == Transfer::Upload)
        return {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS,
                GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING};
    return {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PIXEL_PACK_BUFFER,
            GL_PIXEL_PACK_BUFFER_BINDING};
}

QZPixelStoreScope::QZPixelStoreScope(Transfer transfer) : names_(namesFor(transfer))
{
    // Under ES 2 the row names exist only through these extensions; asking
    // for them otherwise would leave an error a script could read.
    hasBuffers_ = contextIsES3();
    hasRowState_ = hasBuffers_ ||
                   hasExtension(transfer == Transfer::Upload ? "GL_EXT_unpack_subimage" : "GL_NV_pack_subimage");

    alignment_ = glInteger(names_.alignment);
    glPixelStorei(names_.alignment, 1);
    if (hasRowState_) {
        rowLength_ = glInteger(names_.rowLength);
        skipRows_ = glInteger(names_.skipRows);
        skipPixels_ = glInteger(names_.skipPixels);
        glPixelStorei(names_.rowLength, 0);
        glPixelStorei(names_.skipRows, 0);
        glPixelStorei(names_.skipPixels, 0);
    }
    if (hasBuffers_) {
        // The binding is restored only when one was found, so a context with no buffer bound is
        // left alone.
        buffer_ = glInteger(names_.bufferBinding);
        if (buffer_)
            glBindBuffer(names_.buffer, 0);
    }
}

QZPixelStoreScope::~QZPixelStoreScope()
{
    // Row state and the buffer are restored under the same conditions they were saved under, so
    // nothing the context lacks is set.
    glPixelStorei(names_.alignment, alignment_);
    if (hasRowState_) {
        glPixelStorei(names_.rowLength, rowLength_);
        glPixelStorei(names_.skipRows, skipRows_);
        glPixelStorei(names_.skipPixels, skipPixels_);
    }
    if (hasBuffers_ && buffer_)
        glBindBuffer(names_.buffer, static_cast<GLuint>(buffer_));
}
