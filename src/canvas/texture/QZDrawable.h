#pragma once

#include <memory>

class QZTexture;

// What image drawing, patterns and WebGL uploads ask of their sources: the
// texture showing the object's current pixels, or none. A caller that keeps
// the texture keeps its own hold.
class QZDrawable {
public:
    virtual ~QZDrawable() = default;
    virtual std::shared_ptr<QZTexture> texture() = 0;
};
