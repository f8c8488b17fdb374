#pragma once

#include "platform/gl/GLLayer.h"
#include "platform/ui/View.h"

// The OpenGL ES layer view that screen canvases show their pixels through.
// It lies over the whole script view and so is where fingers land; it takes
// every finger and hands its touches on to the view below (its superview),
// which gives them to the scripts.
class EAGLView : public platform::View {
public:
    EAGLView(platform::Rect frame, float contentScale, bool retainedBacking);

    platform::GLLayer* glLayer() override { return &layer_; }
    void setFrame(platform::Rect frame);

    void touchesBegan(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesMoved(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesEnded(const platform::TouchSet& touches, const platform::TouchEvent& event) override;
    void touchesCancelled(const platform::TouchSet& touches, const platform::TouchEvent& event) override;

private:
    platform::GLLayer layer_;
};
