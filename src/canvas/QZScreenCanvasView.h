#pragma once

#include "platform/ui/View.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

class EAGLView;
class QZJavaScriptView;

// The view a screen canvas draws into, and its frame: the script's style
// with a width or height of 0 standing for the canvas's own. The view is
// made at the first sizing and leaves the script view with this object, so
// a canvas that goes leaves nothing on screen.
class QZScreenCanvasView {
public:
    explicit QZScreenCanvasView(platform::Rect style);
    ~QZScreenCanvasView();
    QZScreenCanvasView(const QZScreenCanvasView&) = delete;
    QZScreenCanvasView& operator=(const QZScreenCanvasView&) = delete;

    platform::Rect style() const { return style_; }
    platform::Rect frame(int16_t canvasWidth, int16_t canvasHeight) const;
    // Takes a new style. Sizes are compared as the view sees them: an empty
    // style and one that names the canvas's own size give the same frame.
    // When the size stays, only the view moves and its pixels stay; true
    // when the size changed and the context must resize its buffers.
    bool restyle(platform::Rect style, int16_t canvasWidth, int16_t canvasHeight);

    // Makes the view and adds it to the script view (when there is one);
    // false when the view already exists, which stays as it is.
    bool makeView(QZJavaScriptView* scriptView, platform::Rect frame, float contentScale);
    const std::shared_ptr<EAGLView>& glview() const { return glview_; }
    // Gives `renderbuffer` its storage from the view's layer and attaches it
    // as the colour buffer of `framebuffer`; both are left bound. The view
    // must exist.
    void attachLayerStorage(GLuint framebuffer, GLuint renderbuffer) const;

private:
    std::shared_ptr<EAGLView> glview_;
    platform::Rect style_;
};
