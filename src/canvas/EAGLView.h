#pragma once

#include "platform/gl/GLLayer.h"
#include "platform/ui/View.h"

// The OpenGL ES layer view that screen canvases show their pixels through.
class EAGLView : public platform::View {
public:
    EAGLView(platform::Rect frame, float contentScale, bool retainedBacking);

    platform::GLLayer* glLayer() override { return &layer_; }
    void setFrame(platform::Rect frame);

private:
    platform::GLLayer layer_;
};
