#pragma once

#include "canvas/webgl/QZBindingWebGLObject.h"

#include <memory>

class QZTexture;

// A WebGL texture (`createTexture`): an empty QZTexture that gets GL storage
// at its first upload or framebuffer attachment, or shares an image's.
// `index` stays 0; the GL name is the texture's and goes with its storage.
class QZBindingWebGLTexture : public QZBindingWebGLObject {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    void initWithWebGLContext(std::shared_ptr<QZBindingCanvasContextWebGL> context);
    void invalidate() override;

    static JSObjectRef createJSObject(JSContextRef context, QZJavaScriptView* view,
                                      std::shared_ptr<QZBindingCanvasContextWebGL> webglContext);
    // The texture behind a texture wrapper; none for anything else and for a
    // deleted one.
    static std::shared_ptr<QZTexture> textureFromJSValue(JSContextRef context, JSValueRef value);

    const std::shared_ptr<QZTexture>& texture() const { return texture_; }

private:
    std::shared_ptr<QZTexture> texture_;
};
