#pragma once

#include <optional>
#include <string>
#include <string_view>

// The attribute text of a declared property, read: "Tq,N" is a signed
// 64-bit read-write property, "Tc,R,N,GisCompleted" a read-only boolean-like
// one read through the method isCompleted. Letters other than T, R, C, &,
// S, G and V are ignored.
struct BXPropertyAttributes {
    enum class Memory { Assign, Copy, Retain };

    std::string name;
    std::string text;
    // "@" for every object type.
    std::string typeCode;
    bool readOnly = false;
    Memory memory = Memory::Assign;
    std::optional<std::string> setter;
    std::optional<std::string> getter;
    std::optional<std::string> instanceVariable;

    static BXPropertyAttributes parse(std::string_view name, std::string_view text);

    std::string getterSelector() const;
    std::string setterSelector() const;
};

// "set" + the name with its first character upper-cased + ":".
std::string BXSetterSelector(std::string_view name);
