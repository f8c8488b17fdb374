#pragma once

#include "host/QZBindingBase.h"

#include <array>
#include <memory>
#include <string_view>

class QZBindingCanvasContextWebGL;

// The base of the objects getExtension hands out. The class of the
// extension "NAME" is the binding class "WebGLExtensionNAME" (a subclass of
// this one, listed with the engine's classes); it holds the context that
// made it.
class QZBindingWebGLExtension : public QZBindingBase {
public:
    static const QZBindingClassInfo classInfo;
    const QZBindingClassInfo& bindingClass() const override { return classInfo; }

    struct Row {
        std::string_view name;     // what scripts ask for
        std::string_view glString; // what the GL extension string must contain
    };
    // The supported extensions, in the order getSupportedExtensions lists them.
    static constexpr std::array<Row, 6> kTable = {{
        {"EXT_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic"},
        {"OES_texture_float", "GL_OES_texture_float"},
        {"OES_texture_half_float", "GL_OES_texture_half_float"},
        {"OES_texture_half_float_linear", "GL_OES_texture_half_float_linear"},
        {"OES_standard_derivatives", "GL_OES_standard_derivatives"},
        {"OES_vertex_array_object", "GL_OES_vertex_array_object"},
    }};

    // A new extension object of the class and its script object.
    static JSObjectRef createJSObject(JSContextRef context, QZJavaScriptView* view, const QZBindingClassInfo& info,
                                      std::shared_ptr<QZBindingCanvasContextWebGL> webglContext);

    void detachFromScriptObject() override;

    std::shared_ptr<QZBindingCanvasContextWebGL> webglContext;
};
