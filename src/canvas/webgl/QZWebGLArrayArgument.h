#pragma once

#include "canvas/webgl/QZWebGLArguments.h"
#include "host/QZJSString.h"
#include "host/QZTypedArray.h"

#include <GLES2/gl2.h>
#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <type_traits>
#include <vector>

// An array argument of the uniform and attribute rows. Conversion (which may
// run script: getters, valueOf) copies plain arrays; the typed array of the
// row's own kind is read in place, its memory fetched only at data(), after
// everything else.
template <typename T, JSTypedArrayKind OwnKind>
class QZWebGLArrayArgument {
public:
    using Element = T;

    // Plain arrays are read element by element; longer ones are refused
    // rather than trusted (any object can claim any length).
    static constexpr int32_t kMaxLength = 1 << 16;

    // False when the value does not convert (the row then does nothing).
    bool convert(JSContextRef ctx, JSValueRef value, int n)
    {
        n_ = n;
        if (!value || !JSValueIsObject(ctx, value))
            return false;
        if (JSObjectGetTypedArrayKind(ctx, value) == OwnKind) {
            typed_ = value;
            size_t bytes = 0;
            JSObjectGetTypedArrayBytes(ctx, value, &bytes);
            const size_t count = bytes / sizeof(T);
            return count >= 1 && count % static_cast<size_t>(n) == 0;
        }
        JSObjectRef object = const_cast<JSObjectRef>(value);
        JSValueRef exception = nullptr;
        JSValueRef lengthValue = JSObjectGetProperty(ctx, object, QZJSString("length"), &exception);
        if (exception)
            return false;
        const int32_t length = QZCheckedInteger<int32_t>(scriptValueToNumberFast(ctx, lengthValue));
        if (length < 1 || length % n != 0 || length > kMaxLength)
            return false;
        copy_.resize(static_cast<size_t>(length));
        for (int32_t i = 0; i < length; ++i) {
            JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, static_cast<unsigned>(i), &exception);
            if (exception)
                return false;
            copy_[static_cast<size_t>(i)] = convertElement(ctx, element);
        }
        return true;
    }

    // The values and their count of n-element groups; none when a typed
    // array changed under the conversion of other arguments.
    const T* data(JSContextRef ctx, GLsizei* groups) const
    {
        *groups = 0;
        if (!typed_) {
            *groups = static_cast<GLsizei>(copy_.size() / static_cast<size_t>(n_));
            return copy_.data();
        }
        size_t bytes = 0;
        void* memory = JSObjectGetTypedArrayBytes(ctx, typed_, &bytes);
        const size_t count = bytes / sizeof(T);
        if (!memory || count < 1 || count % static_cast<size_t>(n_) != 0 || count / n_ > 0x7FFFFFFF)
            return nullptr;
        *groups = static_cast<GLsizei>(count / static_cast<size_t>(n_));
        return static_cast<const T*>(memory);
    }

private:
    static T convertElement(JSContextRef ctx, JSValueRef element)
    {
        if constexpr (std::is_same_v<T, GLfloat>)
            return QZWebGLArguments::toFloat(ctx, element);
        else
            return QZWebGLArguments::toSigned(ctx, element);
    }

    int n_ = 1;
    JSValueRef typed_ = nullptr; // on the stack of the call: a root
    std::vector<T> copy_;
};

using QZWebGLFloatArray = QZWebGLArrayArgument<GLfloat, kJSTypedArrayKindFloat32Array>;
using QZWebGLIntArray = QZWebGLArrayArgument<GLint, kJSTypedArrayKindInt32Array>;
