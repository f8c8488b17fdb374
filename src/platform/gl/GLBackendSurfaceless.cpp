/*
 * Opens Mesa's surfaceless EGL display lazily, at most once per backend through std::call_once,
 * and makes OpenGL ES contexts on it with no config and no surface. openSurfacelessDisplay checks
 * each requirement in turn: the client platform extension, the eglGetPlatformDisplayEXT entry
 * point, a display, initialisation, then config-less and surfaceless context support. At the first
 * one missing it logs and gives EGL_NO_DISPLAY. Every context method checks for that. Creation
 * then gives null, and only a null makeCurrent succeeds. There is nothing to swap, and the
 * drawable is always 0 x 0.
 */
#include "platform/gl/GLBackendSurfaceless.h"

#include "platform/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace platform {

namespace {

// Matches whole space-separated words only. Looking for "EGL_KHR_foo" in "EGL_KHR_foo_bar" finds a
// hit followed by '_'. That hit is skipped, and the search goes on past it.
bool hasExtension(const char* extensions, const char* name)
{
    if (!extensions)
        return false;
    const size_t length = std::strlen(name);
    for (const char* at = extensions; (at = std::strstr(at, name)); at += length) {
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

std::string eglErrorText()
{
    // Formats the EGL error code as "0x" and at least four hex digits.
    char text[32];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(eglGetError()));
    return text;
}

EGLDisplay openSurfacelessDisplay()
{
    // Client extensions are asked with no display, since none exists yet.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        Log::line("GL: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); no GL contexts can be made");
        return EGL_NO_DISPLAY;
    }
    // Looked up rather than linked: the dispatching libEGL need not export
    // extension entry points.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        Log::line("GL: eglGetPlatformDisplayEXT is missing; no GL contexts can be made");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        Log::line("GL: no surfaceless EGL display (error " + eglErrorText() + ")");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    // The version numbers are filled in but not checked.
    if (!eglInitialize(display, &major, &minor)) {
        Log::line("GL: eglInitialize failed on the surfaceless display (error " + eglErrorText() + ")");
        return EGL_NO_DISPLAY;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // Either extension allows EGL_NO_CONFIG_KHR, as createContext uses. The surfaceless one allows
    // making a context current with EGL_NO_SURFACE, as makeCurrent does.
    const bool configless = hasExtension(extensions, "EGL_KHR_no_config_context")
        || hasExtension(extensions, "EGL_MESA_configless_context");
    if (!configless || !hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        Log::line("GL: the surfaceless EGL display cannot make config-less, surface-less contexts");
        // The display was initialised, so it is terminated before being given up.
        eglTerminate(display);
        return EGL_NO_DISPLAY;
    }
    return display;
}

} // namespace

void* GLBackendSurfaceless::display()
{
    // call_once does not run again after a failed open, so a missing display is never retried and
    // every later call sees EGL_NO_DISPLAY.
    std::call_once(displayOnce_, [this] { display_ = openSurfacelessDisplay(); });
    return display_;
}

void* GLBackendSurfaceless::createContext(void* shareWith)
{
    EGLDisplay egl = display();
    if (egl == EGL_NO_DISPLAY)
        return nullptr;
    // The bound API is per thread; contexts may be made on any thread.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        Log::line("GL: eglBindAPI(OpenGL ES) failed (error " + eglErrorText() + ")");
        return nullptr;
    }
    // Asked for as ES 2; Mesa answers with 3.x, which keeps glBlitFramebuffer
    // for multisample resolve.
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // Without a context to share with, the new context starts its own share group.
    EGLContext share = shareWith ? static_cast<EGLContext>(shareWith) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(egl, EGL_NO_CONFIG_KHR, share, attributes);
    if (context == EGL_NO_CONTEXT) {
        Log::line("GL: eglCreateContext failed (error " + eglErrorText() + ")");
        return nullptr;
    }
    return context;
}

void GLBackendSurfaceless::destroyContext(void* handle)
{
    EGLDisplay egl = display();
    if (handle && egl != EGL_NO_DISPLAY)
        eglDestroyContext(egl, static_cast<EGLContext>(handle));
}

bool GLBackendSurfaceless::makeCurrent(void* handle)
{
    EGLDisplay egl = display();
    // With no display nothing can be current, so only a release reports success.
    if (egl == EGL_NO_DISPLAY)
        return handle == nullptr;
    EGLContext context = handle ? static_cast<EGLContext>(handle) : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        Log::line("GL: eglMakeCurrent failed (error " + eglErrorText() + ")");
        return false;
    }
    return true;
}

void GLBackendSurfaceless::drawableSize(int& width, int& height) const
{
    // Headless contexts have no drawable, so the size is always zero.
    width = 0;
    height = 0;
}

} // namespace platform
