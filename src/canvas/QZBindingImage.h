#pragma once

#include "canvas/texture/QZDrawable.h"
#include "host/QZBindingEventedBase.h"
#include "host/QZNonRetainingProxy.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {
class Operation;
}

// The script's image element ("Image"). Setting `src` loads a texture
// through the shared texture cache: local files lazily (read at first use),
// "http:", "https:" and "data:" sources on the script view's background
// queue. The outcome arrives as a "load" or "error" event on the main
// queue, always after the assignment has returned. While a load is pending
// the script object is protected and further `src` assignments are ignored.
//
// States: empty (no path, no texture) -> loading (path, texture, pending
// completion) -> loaded (path, texture). The image picker makes images that
// start loaded, through setTexture.
class QZBindingImage : public QZBindingEventedBase, public QZDrawable {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    QZBindingImage();
    ~QZBindingImage() override;

    // QZDrawable: the current source's texture; none without a source.
    std::shared_ptr<QZTexture> texture() override;

    // The picker's hook: a ready texture and its source text, replacing any
    // earlier ones. No load starts and no event fires.
    void setTexture(std::shared_ptr<QZTexture> texture, const std::string& path);

    // The two halves of a load.
    void beginLoad();
    void endLoad();

    bool isLoading() const { return loading_; }
    const std::optional<std::string>& path() const { return path_; }

    void prepareGarbageCollection() override;
    void detachFromScriptObject() override;

    JSValueRef _get_src(JSContextRef context);
    void _set_src(JSContextRef context, JSValueRef value);
    JSValueRef _get_width(JSContextRef context);
    JSValueRef _get_height(JSContextRef context);
    JSValueRef _get_complete(JSContextRef context);

private:
    void cancelPendingLoad();
    void releaseLoadProtection();
    // Size in points: pixels over the content scale; 0 without a texture.
    double pointSize(bool width);

    std::shared_ptr<QZTexture> texture_;
    std::optional<std::string> path_;
    bool loading_ = false;
    std::shared_ptr<platform::Operation> loadCallback_;
    QZProtectedValue loadProtection_; // the script object, while loading
    std::shared_ptr<QZNonRetainingProxy<QZBindingImage>> proxy_;
};
