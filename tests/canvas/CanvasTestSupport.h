/*
 * Gives the canvas tests a GL setup and solid-colour image data. A CurrentContext creates a GL
 * context and keeps it current while it lives. Every GL helper here needs that context, so a
 * CurrentContext must exist and test true before a Framebuffer is built or anything is drawn. The
 * Framebuffer then binds a cleared RGBA8 render target. drawTriangles draws vertex lists, such as
 * those rectangle builds, into it. read fetches single pixels to check with near and print with
 * describe. writePng and pngBytes encode one-colour RGBA images, to a file or to memory.
 */
#pragma once

// Helpers of the canvas tests: a current GL context, a framebuffer to draw
// into and read back, and image files.

#include "canvas/QZVertex.h"

#include "platform/gl/GLContext.h"
#include "platform/Log.h"
#include "platform/media/PngCodec.h"
#include "support/LogCapture.h"
#include "support/TemporaryFolder.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace canvastest {

using Pixel = std::array<uint8_t, 4>;

// True when each of the four channels differs by at most tolerance, inclusive. With the default 1,
// (10, 20, 30, 255) is near (11, 19, 30, 255), but 12 against 10 fails.
inline bool near(const Pixel& a, const Pixel& b, int tolerance = 1)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    }
    return true;
}

// Formats a pixel for failure messages, for example "(255, 0, 0, 255)".
inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

// An RGBA8 renderbuffer to draw into; bound while it lives.
class Framebuffer {
public:
    // Leaves the new framebuffer bound, the viewport sized to it and its contents cleared to
    // transparent black, so draws right after construction land here. The CurrentContext must
    // already be live.
    Framebuffer(int width, int height) : width_(width), height_(height)
    {
        glGenRenderbuffers(1, &renderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8 */, width, height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Binds the default framebuffer before deleting, so the context needs to still be current. A
    // CurrentContext declared before the Framebuffer is destroyed after it.
    ~Framebuffer()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &renderbuffer_);
    }
    // Checks whichever framebuffer is bound now, which is this one unless something else was bound
    // since construction.
    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

    // Row 0 is the framebuffer's first (bottom) row.
    Pixel read(int x, int y) const
    {
        Pixel pixel{};
        // One RGBA byte pixel is four bytes, so an alignment of 4 adds no row padding to the
        // single-pixel read.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

private:
    int width_;
    int height_;
    GLuint renderbuffer_ = 0;
    GLuint framebuffer_ = 0;
};

// Draws triangles from client memory with a 2D program, as the 2D renderer
// does: texture unit 0, no blending.
inline void drawTriangles(GLuint program, GLint screenUniform, float screenWidth, float screenHeight,
                          const std::vector<QZVertex>& vertices)
{
    glUseProgram(program);
    glUniform2f(screenUniform, screenWidth, screenHeight);
    // With no array buffer bound, the attribute pointers below are read as addresses in client
    // memory, here inside vertices.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    const auto* base = reinterpret_cast<const uint8_t*>(vertices.data());
    glEnableVertexAttribArray(kQZVertexAttributePos);
    glEnableVertexAttribArray(kQZVertexAttributeUv);
    glEnableVertexAttribArray(kQZVertexAttributeColor);
    glVertexAttribPointer(kQZVertexAttributePos, 2, GL_FLOAT, GL_FALSE, sizeof(QZVertex), base + offsetof(QZVertex, pos));
    glVertexAttribPointer(kQZVertexAttributeUv, 2, GL_FLOAT, GL_FALSE, sizeof(QZVertex), base + offsetof(QZVertex, uv));
    // Colour bytes are normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(kQZVertexAttributeColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(QZVertex),
                          base + offsetof(QZVertex, color));
    // The count is the number of vertices, which should be a multiple of three for whole
    // triangles.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    // Disabling the attributes keeps later draws from reading these client pointers after vertices
    // is gone.
    glDisableVertexAttribArray(kQZVertexAttributePos);
    glDisableVertexAttribArray(kQZVertexAttributeUv);
    glDisableVertexAttribArray(kQZVertexAttributeColor);
    // Waits for the draw to finish so that a following read or capture sees its pixels.
    glFinish();
}

// Two triangles covering the rectangle, uv = the canvas coordinates.
inline std::vector<QZVertex> rectangle(float x, float y, float w, float h, RGBAColor color)
{
    // Each corner uses its position as its uv. For x=0, y=0, w=2, h=1 the corners are a(0,0),
    // b(2,0), c(0,1) and d(2,1), giving the triangles a-b-c and b-d-c.
    const QZVertex a{{x, y}, {x, y}, color};
    const QZVertex b{{x + w, y}, {x + w, y}, color};
    const QZVertex c{{x, y + h}, {x, y + h}, color};
    const QZVertex d{{x + w, y + h}, {x + w, y + h}, color};
    return {a, b, c, b, d, c};
}

// A GL context of its own, current while the object lives.
class CurrentContext {
public:
    // If creation fails nothing is made current, and the object tests false.
    CurrentContext() : context_(platform::GLContext::create())
    {
        if (context_)
            platform::GLContext::setCurrent(context_);
    }
    // Clears the current context even when creation failed.
    ~CurrentContext() { platform::GLContext::setCurrent(nullptr); }
    explicit operator bool() const { return context_ != nullptr; }

private:
    std::shared_ptr<platform::GLContext> context_;
};

// A PNG of one straight colour in the folder; returns its path.
inline std::string writePng(const TemporaryFolder& folder, const std::string& name, int width, int height, Pixel color)
{
    // The size is computed in size_t, so large sizes don't overflow int. A 2×3 image takes 24
    // bytes, with color copied into each of its six pixels.
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(color.begin(), color.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string at = folder.file(name);
    // Creates missing parent folders, so name may include subfolders.
    std::filesystem::create_directories(std::filesystem::path(at).parent_path());
    platform::PngCodec::writeFile(at, rgba.data(), width, height);
    return at;
}

// Fills the pixels the same way as writePng, but encodes them to PNG bytes in memory instead of a
// file.
inline std::vector<uint8_t> pngBytes(int width, int height, Pixel color)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::copy(color.begin(), color.end(), rgba.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<uint8_t> png;
    platform::PngCodec::encode(rgba.data(), width, height, png);
    return png;
}

} // namespace canvastest
