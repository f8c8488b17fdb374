#pragma once

#include "canvas/texture/QZTextureParams.h"

#include <GLES2/gl2.h>

// One GL texture name, shared by every QZTexture that shows the same pixels.
// It remembers the sampling parameters last applied, so a bind only sets
// what differs, and when it was last bound, so the cache can give back
// textures nobody drew for a while. The name is made with the storage and
// deleted with it. Main thread, with a context of the shared group current.
class QZTextureStorage {
public:
    // Immutable storage holds image data that several textures may share; a
    // texture about to write into it takes a copy of its own first.
    explicit QZTextureStorage(bool immutable);
    ~QZTextureStorage();

    QZTextureStorage(const QZTextureStorage&) = delete;
    QZTextureStorage& operator=(const QZTextureStorage&) = delete;

    GLuint textureId() const { return textureId_; }
    bool immutable() const { return immutable_; }
    const QZTextureParams& params() const { return params_; }
    // Uptime in seconds at the last bind; 0 until bound.
    double lastBound() const { return lastBound_; }

    // Binds the name and applies the wanted parameters that differ from what
    // this storage last applied.
    void bindToTarget(GLenum target, const QZTextureParams& wanted);

private:
    QZTextureParams params_;
    GLuint textureId_ = 0;
    bool immutable_ = false;
    double lastBound_ = 0;
};
