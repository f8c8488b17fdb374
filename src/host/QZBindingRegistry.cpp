/*
 * Maps script names to binding class descriptors for lookup from scripts. A static table lists the
 * engine's classes, and the map built from it on first use holds their addresses under each
 * descriptor's name. registerClass can add or replace entries afterwards, so a lookup sees the
 * latest registration for a name. Entries are plain pointers, so every descriptor given must stay
 * alive for as long as lookups may return it.
 */
#include "host/QZBindingRegistry.h"

#include "canvas/2d/QZBindingCanvasContext2D.h"
#include "canvas/2d/QZBindingTextMetrics.h"
#include "canvas/2d/QZBindingCanvasGradient.h"
#include "canvas/2d/QZBindingCanvasPattern.h"
#include "canvas/QZBindingCanvas.h"
#include "canvas/QZBindingCanvasStyle.h"
#include "canvas/QZBindingImage.h"
#include "canvas/QZBindingImageData.h"
#include "canvas/webgl/QZBindingCanvasContextWebGL.h"
#include "canvas/webgl/QZBindingWebGLExtension.h"
#include "canvas/webgl/QZBindingWebGLExtensionEXT_texture_filter_anisotropic.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_standard_derivatives.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_float.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_texture_half_float_linear.h"
#include "canvas/webgl/QZBindingWebGLExtensionOES_vertex_array_object.h"
#include "host/QZBindingBase.h"
#include "host/QZBindingClassInfo.h"
#include "host/QZBindingEvent.h"
#include "host/QZBindingEventedBase.h"
#include "host/QZBindingQuazelCore.h"
#include "host/input/QZBindingDeviceMotion.h"
#include "host/input/QZBindingKeyInput.h"
#include "host/input/QZBindingTouchInput.h"
#include "host/input/QZBindingWindowEvents.h"
#include "host/storage/QZBindingLocalStorage.h"
#include "services/ads/QZBindingAdBanner.h"
#include "services/audio/QZBindingAudio.h"
#include "services/gamecenter/QZBindingGameCenter.h"
#include "services/http/QZBindingHttpRequest.h"
#include "services/location/QZBindingGeolocation.h"
#include "services/imagepicker/QZBindingImagePicker.h"
#include "services/video/QZBindingVideo.h"
#include "services/websocket/QZBindingWebSocket.h"

#include <map>
#include <string>

namespace {

// Every binding class of the engine, by script name.
const QZBindingClassInfo* const kEngineClasses[] = {
    &QZBindingBase::classInfo,
    &QZBindingEventedBase::classInfo,
    &QZBindingEvent::classInfo,
    &QZBindingQuazelCore::classInfo,
    &QZBindingCanvas::classInfo,
    &QZBindingCanvasStyle::classInfo,
    &QZBindingImage::classInfo,
    &QZBindingImageData::classInfo,
    &QZBindingCanvasContext2D::classInfo,
    &QZBindingTextMetrics::classInfo,
    &QZBindingCanvasGradient::classInfo,
    &QZBindingCanvasPattern::classInfo,
    &QZBindingCanvasContextWebGL::classInfo,
    &QZBindingWebGLExtension::classInfo,
    &QZBindingWebGLExtensionEXT_texture_filter_anisotropic::classInfo,
    &QZBindingWebGLExtensionOES_texture_float::classInfo,
    &QZBindingWebGLExtensionOES_texture_half_float::classInfo,
    &QZBindingWebGLExtensionOES_texture_half_float_linear::classInfo,
    &QZBindingWebGLExtensionOES_standard_derivatives::classInfo,
    &QZBindingWebGLExtensionOES_vertex_array_object::classInfo,
    &QZBindingTouchInput::classInfo,
    &QZBindingDeviceMotion::classInfo,
    &QZBindingKeyInput::classInfo,
    &QZBindingWindowEvents::classInfo,
    &QZBindingLocalStorage::classInfo,
    &QZBindingAudio::classInfo,
    &QZBindingHttpRequest::classInfo,
    &QZBindingWebSocket::classInfo,
    &QZBindingAdBanner::classInfo,
    &QZBindingGameCenter::classInfo,
    &QZBindingGeolocation::classInfo,
    &QZBindingVideo::classInfo,
    &QZBindingImagePicker::classInfo,
};

// Built once, on the first call, by a function-local static, which C++ initializes only once even
// across threads. Null entries are skipped. When a name is listed twice, emplace keeps the first
// descriptor. The transparent std::less<> lets find look up a string_view without building a
// std::string.
std::map<std::string, const QZBindingClassInfo*, std::less<>>& classes()
{
    static std::map<std::string, const QZBindingClassInfo*, std::less<>> map = [] {
        std::map<std::string, const QZBindingClassInfo*, std::less<>> m;
        for (const QZBindingClassInfo* info : kEngineClasses) {
            if (info)
                m.emplace(info->name, info);
        }
        return m;
    }();
    return map;
}

} // namespace

// Returns null for a name no class has. The match is exact and case-sensitive, because std::map
// compares the bytes.
const QZBindingClassInfo* QZBindingRegistry::find(std::string_view name)
{
    auto& map = classes();
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

// Unlike the table built in classes(), operator[] replaces a descriptor already stored under the
// same name. Only the address is kept, so info must outlive every lookup that may return it.
void QZBindingRegistry::registerClass(const QZBindingClassInfo& info)
{
    classes()[info.name] = &info;
}
