/*
 * Keeps the records that one shared QZWebGLObjectRecords holds about buffers and programs, keyed
 * by GL name. bindBuffer fixes a buffer's target on first bind. setBufferData and setBufferSubData
 * keep its size and, for element-array buffers, a byte copy of the contents that maxIndex scans.
 * recordProgramAttributes asks GL after a link for the locations of the active attributes, which
 * programAttributes hands to the draw check.
 */
#include "canvas/webgl/QZWebGLObjectRecords.h"

#include "host/QZSharedInstance.h"

#include <algorithm>
#include <cstring>

namespace {

std::shared_ptr<QZWebGLObjectRecords> makeRecords()
{
    return std::make_shared<QZWebGLObjectRecords>();
}

// Reads count indices of the type from possibly unaligned bytes through memcpy and returns the
// largest; the result is 0 when count is 0.
template <typename Index>
uint32_t largest(const uint8_t* bytes, size_t count)
{
    uint32_t result = 0;
    for (size_t i = 0; i < count; ++i) {
        Index value;
        std::memcpy(&value, bytes + i * sizeof(Index), sizeof(Index));
        result = std::max<uint32_t>(result, value);
    }
    return result;
}

} // namespace

std::shared_ptr<QZWebGLObjectRecords> QZWebGLObjectRecords::shared()
{
    return QZSharedInstance<QZWebGLObjectRecords>::get(&makeRecords);
}

bool QZWebGLObjectRecords::bindBuffer(GLuint name, GLenum target)
{
    if (name == 0)
        return true;
    // The first bind creates the record with target 0, so it takes this target. A buffer first
    // bound to ARRAY_BUFFER then returns false when bound to ELEMENT_ARRAY_BUFFER.
    Buffer& buffer = buffers_[name];
    if (buffer.target == 0)
        buffer.target = target;
    return buffer.target == target;
}

void QZWebGLObjectRecords::setBufferData(GLuint name, size_t size, const void* data)
{
    if (name == 0)
        return;
    Buffer& buffer = buffers_[name];
    buffer.size = size;
    // Only element-array buffers keep a copy. A buffer whose storage comes before any recorded
    // bind has target 0 and keeps none.
    if (buffer.target != GL_ELEMENT_ARRAY_BUFFER) {
        buffer.indices.clear();
        return;
    }
    // Without data the copy stays all zeros.
    buffer.indices.assign(size, 0);
    if (data && size)
        std::memcpy(buffer.indices.data(), data, size);
}

void QZWebGLObjectRecords::setBufferSubData(GLuint name, size_t offset, size_t size, const void* data)
{
    auto it = buffers_.find(name);
    // Unknown or non-element buffers keep no copy, and a sub-data update never changes the
    // recorded size.
    if (it == buffers_.end() || it->second.target != GL_ELEMENT_ARRAY_BUFFER || !data)
        return;
    std::vector<uint8_t>& indices = it->second.indices;
    if (offset > indices.size() || size > indices.size() - offset)
        return;
    std::memcpy(indices.data() + offset, data, size);
}

size_t QZWebGLObjectRecords::bufferSize(GLuint name) const
{
    auto it = buffers_.find(name);
    return it == buffers_.end() ? 0 : it->second.size;
}

std::optional<uint32_t> QZWebGLObjectRecords::maxIndex(GLuint name, GLenum type, size_t offset, size_t count) const
{
    auto it = buffers_.find(name);
    if (it == buffers_.end() || it->second.target != GL_ELEMENT_ARRAY_BUFFER)
        return std::nullopt;
    size_t indexSize = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        indexSize = 1;
        break;
    case GL_UNSIGNED_SHORT:
        indexSize = 2;
        break;
    case GL_UNSIGNED_INT:
        indexSize = 4;
        break;
    default:
        return std::nullopt;
    }
    const std::vector<uint8_t>& indices = it->second.indices;
    // Dividing keeps the bound free of overflow: with 10 bytes, offset 4 and 2-byte indices, at
    // most 3 indices fit.
    if (offset > indices.size() || count > (indices.size() - offset) / indexSize)
        return std::nullopt;
    const uint8_t* first = indices.data() + offset;
    switch (indexSize) {
    case 1:
        return largest<uint8_t>(first, count);
    case 2:
        return largest<uint16_t>(first, count);
    default:
        return largest<uint32_t>(first, count);
    }
}

void QZWebGLObjectRecords::forgetBuffer(GLuint name)
{
    buffers_.erase(name);
}

void QZWebGLObjectRecords::recordProgramAttributes(GLuint program)
{
    // The old record goes first, so a failed link leaves the program without one, and the draw
    // check then treats every enabled array as read.
    programAttributes_.erase(program);
    GLint linked[4] = {};
    glGetProgramiv(program, GL_LINK_STATUS, linked);
    if (!linked[0])
        return;
    GLint counts[4] = {};
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, counts);
    GLint lengths[4] = {};
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, lengths);
    std::vector<GLint> locations;
    // One byte past the reported maximum length (at least 1) keeps room for the terminator.
    std::vector<char> name(static_cast<size_t>(std::max(lengths[0], 1)) + 1, 0);
    for (GLint i = 0; i < counts[0]; ++i) {
        GLsizei written = 0;
        GLint size = 0;
        GLenum type = 0;
        std::fill(name.begin(), name.end(), 0);
        glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size() - 1), &written, &size,
                          &type, name.data());
        const GLint location = glGetAttribLocation(program, name.data());
        // A matrix attribute takes one location per column.
        const GLint columns = type == GL_FLOAT_MAT4 ? 4 : type == GL_FLOAT_MAT3 ? 3 : type == GL_FLOAT_MAT2 ? 2 : 1;
        // An attribute without a location adds nothing; a mat3 attribute of size 2 takes 6
        // consecutive locations from its first.
        for (GLint c = 0; location >= 0 && c < columns * std::max(size, 1); ++c)
            locations.push_back(location + c);
    }
    programAttributes_[program] = std::move(locations);
}

const std::vector<GLint>* QZWebGLObjectRecords::programAttributes(GLuint program) const
{
    auto it = programAttributes_.find(program);
    return it == programAttributes_.end() ? nullptr : &it->second;
}

void QZWebGLObjectRecords::forgetProgram(GLuint program)
{
    programAttributes_.erase(program);
}
