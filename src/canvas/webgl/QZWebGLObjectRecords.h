#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// What the WebGL bindings remember of GL objects of the share group so that
// no draw reads past a buffer: the byte size of every buffer the scripts gave
// storage, a copy of the contents of element-array buffers (to find the
// largest index a draw uses), the target each buffer was first bound to (a
// buffer serves vertices or indices, never both), and the attribute
// locations each linked program reads. Names are those of the share group,
// so one record set serves every WebGL context: one object at a time, held
// by every WebGL binding. Main thread only.
class QZWebGLObjectRecords {
public:
    static std::shared_ptr<QZWebGLObjectRecords> shared();

    // False when the buffer was bound to the other target before (the
    // script sees INVALID_OPERATION). Name 0 always binds.
    bool bindBuffer(GLuint name, GLenum target);
    // After GL accepted the storage: size in bytes, contents (none: zeros).
    void setBufferData(GLuint name, size_t size, const void* data);
    // After GL accepted the update (it checks the range itself).
    void setBufferSubData(GLuint name, size_t offset, size_t size, const void* data);
    // 0 for a buffer without recorded storage.
    size_t bufferSize(GLuint name) const;
    // The largest of count indices of the type (UNSIGNED_BYTE, _SHORT, _INT)
    // from the byte offset on; none when they are not all inside the buffer
    // or the buffer holds no recorded indices.
    std::optional<uint32_t> maxIndex(GLuint name, GLenum type, size_t offset, size_t count) const;
    void forgetBuffer(GLuint name);

    // After a link: the locations of the program's active attributes (GL is
    // asked; the program's context must be current).
    void recordProgramAttributes(GLuint program);
    // None for a program never seen linking.
    const std::vector<GLint>* programAttributes(GLuint program) const;
    void forgetProgram(GLuint program);

private:
    struct Buffer {
        GLenum target = 0;
        size_t size = 0;
        std::vector<uint8_t> indices; // element-array buffers only
    };
    std::map<GLuint, Buffer> buffers_;
    std::map<GLuint, std::vector<GLint>> programAttributes_;
};
