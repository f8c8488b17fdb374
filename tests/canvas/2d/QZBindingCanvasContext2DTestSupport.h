#pragma once

// Helpers of the 2D context binding tests: canvases made by script, their
// native contexts, and pixels read back in device pixels (canvas row 0
// first).

#include "canvas/2d/QZBindingCanvasContext2D.h"
#include "canvas/2d/QZCanvasContext2D.h"
#include "canvas/QZBindingCanvas.h"
#include "Canvas2DTestSupport.h"
#include "support/ScriptViewFixture.h"

#include "platform/ui/Screen.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace bind2dtest {

// Pixels are compared and described as in the renderer tests, so a failure
// reads alike in both.
using canvas2dtest::Pixel;
using canvas2dtest::describe;
using canvas2dtest::near;

inline constexpr Pixel kRed{255, 0, 0, 255};
inline constexpr Pixel kGreen{0, 255, 0, 255};
inline constexpr Pixel kBlue{0, 0, 255, 255};
inline constexpr Pixel kClear{0, 0, 0, 0};

// An expected device pixel of a canvas.
struct Probe {
    int x;
    int y;
    Pixel expected;
};

class Binding2DFixture : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        makeView();
        // The first canvas is the screen canvas; the tests' own canvases
        // after it render into textures unless they ask for the screen.
        eval("var screen = new Quazel.Canvas();");
    }

    // An offscreen canvas `name` of width x height with its context
    // `<name>Ctx`; retina doubles its pixels on the scale-2 screen.
    void makeCanvas(const std::string& name, int width, int height, bool retina = false)
    {
        eval("var " + name + " = new Quazel.Canvas(); " + name + ".retinaResolutionEnabled = " +
             (retina ? "true" : "false") + "; " + name + ".width = " + std::to_string(width) + "; " + name +
             ".height = " + std::to_string(height) + "; var " + name + "Ctx = " + name + ".getContext('2d');");
    }

    // The screen canvas's context `screenCtx`, at the given size.
    void makeScreenContext(int width, int height, bool retina = false)
    {
        eval(std::string("screen.retinaResolutionEnabled = ") + (retina ? "true" : "false") +
             "; screen.width = " + std::to_string(width) + "; screen.height = " + std::to_string(height) +
             "; var screenCtx = screen.getContext('2d');");
    }

    QZBindingCanvasContext2D* binding(const std::string& expression)
    {
        return bindingOf<QZBindingCanvasContext2D>(expression);
    }

    std::shared_ptr<QZCanvasContext2D> native(const std::string& contextExpression)
    {
        QZBindingCanvasContext2D* found = binding(contextExpression);
        return found ? found->renderingContext() : nullptr;
    }

    // One device pixel of a context, canvas row 0 first.
    Pixel pixel(const std::string& contextExpression, int x, int y)
    {
        std::shared_ptr<QZCanvasContext2D> context = native(contextExpression);
        if (!context)
            return {-1, -1, -1, -1};
        view_->setCurrentRenderingContext(context);
        QZImagePixels read = context->getImageDataHD(static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1);
        return {read.rgba[0], read.rgba[1], read.rgba[2], read.rgba[3]};
    }

    void expectPixel(const std::string& contextExpression, int x, int y, const Pixel& expected, int tolerance = 1)
    {
        const Pixel actual = pixel(contextExpression, x, y);
        EXPECT_TRUE(near(actual, expected, tolerance)) << contextExpression << " at (" << x << ", " << y << "): "
                                                       << describe(actual) << ", expected " << describe(expected);
    }

    void expectProbes(const std::string& contextExpression, const std::vector<Probe>& probes, int tolerance = 1)
    {
        for (const Probe& probe : probes)
            expectPixel(contextExpression, probe.x, probe.y, probe.expected, tolerance);
    }
};

} // namespace bind2dtest
