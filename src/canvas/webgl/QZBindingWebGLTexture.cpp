/*
 * Ties a WebGL texture wrapper to an empty QZTexture rather than to a GL name. On invalidate it
 * deletes whatever GL name the texture's storage has by then, and hands the texture back to the
 * context. textureFromJSValue is how other code reaches that texture.
 */
#include "canvas/webgl/QZBindingWebGLTexture.h"

#include "canvas/texture/QZTexture.h"
#include "canvas/texture/QZTextureStorage.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"

void QZBindingWebGLTexture::initWithWebGLContext(std::shared_ptr<QZBindingCanvasContextWebGL> context)
{
    QZBindingWebGLObject::initWithWebGLContext(std::move(context), 0);
    // The texture starts without storage, so no GL name exists yet. The index set to 0 just above
    // stays 0.
    texture_ = QZTexture::createEmptyForWebGL();
}

void QZBindingWebGLTexture::invalidate()
{
    // A second invalidate finds texture_ empty and only runs the base.
    if (texture_) {
        // The storage's name, without loading anything: this may run inside
        // a finalizer.
        const GLuint name = texture_->textureStorage() ? texture_->textureStorage()->textureId() : 0;
        if (name != 0 && webglContext)
            webglContext->deleteTexture(name);
        if (webglContext)
            webglContext->releaseTexture(std::move(texture_));
        // With a context, the move above has already emptied texture_. Without one, this reset is
        // what drops the texture.
        texture_.reset();
    }
    QZBindingWebGLObject::invalidate();
}

// Unlike the base's template, this takes no GL name, because the name comes later from the
// texture's storage.
JSObjectRef QZBindingWebGLTexture::createJSObject(JSContextRef context, QZJavaScriptView* view,
                                                  std::shared_ptr<QZBindingCanvasContextWebGL> webglContext)
{
    auto wrapper = std::make_shared<QZBindingWebGLTexture>();
    wrapper->initWithWebGLContext(std::move(webglContext));
    return createJSObjectWithContext(context, view, std::move(wrapper));
}

std::shared_ptr<QZTexture> QZBindingWebGLTexture::textureFromJSValue(JSContextRef context, JSValueRef value)
{
    QZBindingWebGLTexture* wrapper = fromValueAs<QZBindingWebGLTexture>(context, value);
    return wrapper ? wrapper->texture_ : nullptr;
}

const QZBindingClassInfo QZBindingWebGLTexture::classInfo = {
    "WebGLTexture", &QZBindingWebGLObject::classInfo, {}, nullptr};
