#pragma once

#include "platform/GLLayer.h"
#include "platform/View.h"

// The OpenGL ES layer view that screen canvases show their pixels through.
class EAGLView : public platform::View {
public:
    EAGLView(platform::Rect frame, float contentScale, bool retainedBacking);

    platform::GLLayer* glLayer() override { return &layer_; }
    void setFrame(platform::Rect frame);

private:
    platform::GLLayer layer_;
};
