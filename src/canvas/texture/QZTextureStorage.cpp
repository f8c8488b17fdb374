#include "canvas/texture/QZTextureStorage.h"

#include "platform/runloop/Clock.h"

QZTextureStorage::QZTextureStorage(bool immutable) : immutable_(immutable)
{
    glGenTextures(1, &textureId_);
}

QZTextureStorage::~QZTextureStorage()
{
    if (textureId_)
        glDeleteTextures(1, &textureId_);
}

void QZTextureStorage::bindToTarget(GLenum target, const QZTextureParams& wanted)
{
    glBindTexture(target, textureId_);
    const struct {
        GLint QZTextureParams::*field;
        GLenum name;
    } parameters[] = {
        {&QZTextureParams::minFilter, GL_TEXTURE_MIN_FILTER},
        {&QZTextureParams::magFilter, GL_TEXTURE_MAG_FILTER},
        {&QZTextureParams::wrapS, GL_TEXTURE_WRAP_S},
        {&QZTextureParams::wrapT, GL_TEXTURE_WRAP_T},
    };
    for (const auto& parameter : parameters) {
        const GLint value = wanted.*parameter.field;
        // 0 is "not chosen" (a texture that never set its parameters), and
        // GL would only answer it with an error a script could see.
        if (value == 0 || params_.*parameter.field == value)
            continue;
        params_.*parameter.field = value;
        glTexParameteri(target, parameter.name, value);
    }
    lastBound_ = platform::Clock::now();
}
