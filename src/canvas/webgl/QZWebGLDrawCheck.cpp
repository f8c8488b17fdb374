/*
 * Checks a WebGL draw against the recorded buffer sizes before it reaches GL. checkDrawArrays and
 * checkDrawElements validate their arguments and turn them into a vertex count; for elements, this
 * comes from the largest index in the records of the bound element-array buffer. Both then call
 * checkAttributes, which asks GL for each attribute slot's state. It checks that every enabled
 * array the current program reads fits inside its buffer.
 */
#include "canvas/webgl/QZWebGLDrawCheck.h"

#include "canvas/QZGLState.h"
#include "canvas/webgl/QZWebGLObjectRecords.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace {

// GL may write several values for some names: query into zeroed room.
GLint attributeInteger(GLuint index, GLenum name)
{
    GLint values[16] = {};
    glGetVertexAttribiv(index, name, values);
    return values[0];
}

} // namespace

uint64_t QZWebGLDrawCheck::attributeBytes(GLint size, GLenum type)
{
    // Sizes outside 1 to 4 give 0, which checkAttributes turns into INVALID_OPERATION.
    if (size < 1 || size > 4)
        return 0;
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
        return static_cast<uint64_t>(size);
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
    case 0x8D61: // HALF_FLOAT_OES
        return 2u * static_cast<uint64_t>(size);
    case GL_FLOAT:
    case GL_FIXED:
    case GL_INT:
    case GL_UNSIGNED_INT:
        return 4u * static_cast<uint64_t>(size);
    // A packed type holds all four components in one 4-byte word.
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
        return 4;
    default:
        return 0;
    }
}

GLenum QZWebGLDrawCheck::checkAttributes(const QZWebGLObjectRecords& records, GLint maxAttributes, uint64_t vertexCount)
{
    const GLuint program = static_cast<GLuint>(glInteger(GL_CURRENT_PROGRAM));
    const std::vector<GLint>* consumed = records.programAttributes(program);
    for (GLint i = 0; i < maxAttributes; ++i) {
        const GLuint index = static_cast<GLuint>(i);
        if (!attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED))
            continue;
        const GLuint buffer = static_cast<GLuint>(attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
        // Without a buffer GL would read client memory at the offset.
        if (buffer == 0)
            return GL_INVALID_OPERATION;
        // A program that failed to relink keeps its old executable: without
        // a record every enabled array counts as read.
        if (consumed && std::find(consumed->begin(), consumed->end(), i) == consumed->end())
            continue;
        // With nothing to draw, only the buffer presence above is checked.
        if (vertexCount == 0)
            continue;
        const GLint size = attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_SIZE);
        const GLenum type = static_cast<GLenum>(attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_TYPE));
        const GLint stride = attributeInteger(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE);
        void* pointers[4] = {};
        glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, pointers);
        const uint64_t offset = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointers[0]));
        const uint64_t element = attributeBytes(size, type);
        if (element == 0 || stride < 0)
            return GL_INVALID_OPERATION;
        // Stride 0 means tightly packed, so each vertex advances by one element. Example: size 3
        // GL_FLOAT, stride 0, offset 8 and vertexCount 10 need 9*12+12+8 = 128 bytes.
        const uint64_t step = stride ? static_cast<uint64_t>(stride) : element;
        // A buffer with no recorded storage counts as 0 bytes, so any read from it fails.
        const uint64_t available = records.bufferSize(buffer);
        // vertexCount is below 2^33 and step below 2^31: no overflow.
        if (offset > available || (vertexCount - 1) * step + element > available - offset)
            return GL_INVALID_OPERATION;
    }
    return GL_NO_ERROR;
}

GLenum QZWebGLDrawCheck::checkDrawArrays(const QZWebGLObjectRecords& records, GLint maxAttributes, GLint first,
                                         GLsizei count)
{
    if (first < 0 || count < 0)
        return GL_INVALID_VALUE;
    // The highest vertex read is first + count - 1, so first + count vertices must fit. For
    // example, first 5 and count 3 read vertices 5 to 7 and need 8.
    const uint64_t vertexCount = count == 0 ? 0 : static_cast<uint64_t>(first) + static_cast<uint64_t>(count);
    return checkAttributes(records, maxAttributes, vertexCount);
}

GLenum QZWebGLDrawCheck::checkDrawElements(const QZWebGLObjectRecords& records, GLint maxAttributes, GLsizei count,
                                           GLenum type, GLintptr offset)
{
    if (count < 0 || offset < 0)
        return GL_INVALID_VALUE;
    size_t indexSize = 0;
    if (type == GL_UNSIGNED_BYTE)
        indexSize = 1;
    else if (type == GL_UNSIGNED_SHORT)
        indexSize = 2;
    else
        return GL_INVALID_ENUM; // 32-bit indices are not part of WebGL 1
    // A 16-bit index must start on an even byte offset.
    if (static_cast<size_t>(offset) % indexSize != 0)
        return GL_INVALID_OPERATION;
    const GLuint buffer = static_cast<GLuint>(glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING));
    // Without a buffer GL would read indices from client memory at the offset.
    if (buffer == 0)
        return GL_INVALID_OPERATION;
    // No indices are read, but enabled arrays still need a buffer.
    if (count == 0)
        return checkAttributes(records, maxAttributes, 0);
    std::optional<uint32_t> largest =
        records.maxIndex(buffer, type, static_cast<size_t>(offset), static_cast<size_t>(count));
    // Indices reaching past the buffer, or a buffer never filled as an element array, refuse the
    // draw.
    if (!largest)
        return GL_INVALID_OPERATION;
    // Indices count from 0, so a largest index of 65535 needs 65536 vertices.
    return checkAttributes(records, maxAttributes, static_cast<uint64_t>(*largest) + 1);
}
