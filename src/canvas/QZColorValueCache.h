#pragma once

#include "canvas/RGBAColor.h"
#include "host/QZProtectedValue.h"

#include <JavaScriptCore/JavaScript.h>

#include <array>
#include <cstddef>
#include <optional>

// The colours of the last few script strings a context's styles were set
// to, keyed by the string value itself.
//
// Games set the fill style before nearly every call, and mostly to one of a
// few strings they keep in constants or arrays: the same string value each
// time. Reading its text and parsing it costs several engine calls; finding
// the value here costs none. Script strings never change, and each string
// kept here is protected, so its value cannot be collected and reused for
// another string while the colour is kept.
class QZColorValueCache {
public:
    QZColorValueCache() = default;
    QZColorValueCache(const QZColorValueCache&) = delete;
    QZColorValueCache& operator=(const QZColorValueCache&) = delete;

    // The colour kept for this very value, if any.
    std::optional<RGBAColor> find(JSValueRef value) const;

    // The colour as scriptValueToColor reads it; strings are kept (the
    // oldest one kept gives way).
    RGBAColor colorOf(JSContextRef context, JSValueRef value);

    // Lets go of every string (see QZProtectedValue::release).
    void release(JSContextRef context);

private:
    static constexpr size_t kSize = 16;

    struct Entry {
        QZProtectedValue string;
        RGBAColor color{};
    };

    std::array<Entry, kSize> entries_;
    size_t next_ = 0;
};
