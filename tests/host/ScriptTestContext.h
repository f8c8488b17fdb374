/*
 * Gives each test a JavaScriptCore global context of its own. The constructor creates it, the
 * destructor releases it, and copying is deleted. Tests evaluate script through it, read results
 * as booleans, and store native values as globals for script to inspect. The file also supplies
 * gtest's PrintTo for platform::Value, so failed expectations print values readably.
 */
#pragma once

#include "host/QZJSString.h"
#include "platform/Value.h"

#include <JavaScriptCore/JavaScript.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

// A fresh global context per test, with helpers to make values from script
// and to ask script about values made natively.
class ScriptTestContext {
public:
    // A null class gives the engine's default global object.
    ScriptTestContext() : context_(JSGlobalContextCreate(nullptr)) {}
    ~ScriptTestContext() { JSGlobalContextRelease(context_); }
    ScriptTestContext(const ScriptTestContext&) = delete;
    ScriptTestContext& operator=(const ScriptTestContext&) = delete;

    JSGlobalContextRef get() const { return context_; }

    // Fails the test when the script throws.
    JSValueRef evaluate(std::string_view source)
    {
        JSValueRef exception = nullptr;
        // No this object or source URL; line numbering starts at 1.
        JSValueRef result = JSEvaluateScript(context_, QZJSString(source), nullptr, nullptr, 1, &exception);
        EXPECT_EQ(exception, nullptr) << "script threw: " << source;
        // A throwing script gives a null result, so undefined is returned instead and callers can
        // pass it on.
        return result ? result : JSValueMakeUndefined(context_);
    }

    // Converts with script truthiness, so any value gives a boolean.
    bool evaluateBoolean(std::string_view source) { return JSValueToBoolean(context_, evaluate(source)); }

    void setGlobal(std::string_view name, JSValueRef value)
    {
        JSObjectSetProperty(context_, JSContextGetGlobalObject(context_), QZJSString(name), value,
            kJSPropertyAttributeNone, nullptr);
    }

private:
    JSGlobalContextRef context_;
};

namespace platform {

// Readable failure messages for native values.
inline void PrintTo(const Value& value, std::ostream* out)
{
    // Dictionary is the fallback branch: any kind not tested here prints as key: value pairs.
    if (value.isNull()) {
        *out << "null";
    } else if (value.isBoolean()) {
        *out << (value.asBoolean() ? "true" : "false");
    } else if (value.isNumber()) {
        *out << value.asNumber();
    } else if (value.isString()) {
        *out << '"';
        for (unsigned char c : value.asString()) {
            // Each byte outside printable ASCII prints as \xNN; a newline prints as \x0A.
            if (c < 0x20 || c >= 0x7F) {
                // Eight bytes hold the four characters and the terminator.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                *out << escaped;
            } else {
                *out << c;
            }
        }
        *out << '"';
    } else if (value.isDate()) {
        *out << "date(" << value.asDate() << ")";
    } else if (value.isArray()) {
        *out << '[';
        const char* separator = "";
        for (const Value& element : value.asArray()) {
            *out << separator;
            PrintTo(element, out);
            separator = ", ";
        }
        *out << ']';
    } else {
        *out << '{';
        const char* separator = "";
        for (const auto& [key, entry] : value.asDictionary()) {
            *out << separator << key << ": ";
            PrintTo(entry, out);
            separator = ", ";
        }
        *out << '}';
    }
}

} // namespace platform
