#pragma once

// Helpers of the 2D renderer tests: offscreen 2D contexts on a script view,
// flat rectangles in state colours, pixels read back, and a rectangular clip
// region standing in for a clip path.

#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2DTexture.h"
#include "canvas/2d/QZClipRegion.h"
#include "canvas/QZSharedOpenGLContext.h"
#include "canvas/shaders/QZGLProgram2D.h"
#include "host/QZJavaScriptView.h"
#include "support/ScriptViewFixture.h"

#include "platform/gl/GLContext.h"

#include <GLES2/gl2.h>

#include <array>
#include <memory>
#include <string>

namespace canvas2dtest {

using Pixel = std::array<int, 4>;

inline std::string describe(const Pixel& p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
           std::to_string(p[3]) + ")";
}

inline bool near(const Pixel& a, const Pixel& b, int tolerance = 1)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    }
    return true;
}

inline constexpr RGBAColor kRedColor{255, 0, 0, 255};
inline constexpr RGBAColor kGreenColor{0, 255, 0, 255};
inline constexpr RGBAColor kBlueColor{0, 0, 255, 255};
inline constexpr Pixel kRedPixel{255, 0, 0, 255};
inline constexpr Pixel kGreenPixel{0, 255, 0, 255};
inline constexpr Pixel kBluePixel{0, 0, 255, 255};

// A clip region of one rectangle in canvas units, written into the depth
// buffer the way a clip path is: stencil-free, cover only.
class RectClip : public QZClipRegion {
public:
    RectClip(float x, float y, float w, float h) : x_(x), y_(y), w_(w), h_(h) {}
    QZFillRule fillRule() const override { return QZFillRule::NonZero; }
    void drawPolygonsToContext(QZCanvasContext2D& context, QZFillRule, QZPolygonTarget target) override
    {
        ++draws;
        context.flushBuffers();
        context.createStencilBufferOnce();
        if (target == QZPolygonTarget::Depth) {
            glDepthFunc(GL_ALWAYS);
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        }
        context.pushRect(x_, y_, w_, h_, {255, 255, 255, 255}, QZAffineTransform::identity());
        context.flushBuffers();
        if (target == QZPolygonTarget::Depth) {
            glDepthMask(GL_FALSE);
            glDepthFunc(GL_EQUAL);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
    }
    int draws = 0;

private:
    float x_, y_, w_, h_;
};

class Canvas2DFixture : public ScriptViewFixture {
protected:
    std::shared_ptr<QZCanvasContext2DTexture> makeContext(int16_t width, int16_t height, bool msaa = false)
    {
        if (!view_)
            makeView();
        auto context = std::make_shared<QZCanvasContext2DTexture>(view_.get(), width, height);
        context->setUseRetinaResolution(false);
        context->setMsaaEnabled(msaa);
        context->setMsaaSamples(4);
        view_->setCurrentRenderingContext(nullptr);
        platform::GLContext::setCurrent(context->glContext());
        context->create();
        view_->setCurrentRenderingContext(context);
        return context;
    }

    QZGLProgram2D* flat() { return view_->openGLContext()->glProgram2DFlat(); }
    QZGLProgram2D* textured() { return view_->openGLContext()->glProgram2DTexture(); }

    // A rectangle in a state colour, as fillRect draws one.
    void fillRect(QZCanvasContext2D& context, float x, float y, float w, float h, RGBAColor color)
    {
        context.setProgram(flat());
        context.pushRect(x, y, w, h, context.vertexColor(color), context.state()->transform);
    }

    // One device pixel, canvas row 0 first.
    Pixel pixel(QZCanvasContext2D& context, int x, int y)
    {
        QZImagePixels read = context.getImageDataHD(static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1);
        return {read.rgba[0], read.rgba[1], read.rgba[2], read.rgba[3]};
    }
};

} // namespace canvas2dtest
