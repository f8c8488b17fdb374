#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <span>

class QZBindingBase;

// One script member of a binding class, as its member table declares it.
struct QZBindingMember {
    enum class Kind { Function, Property, Constant };

    const char* name = nullptr;
    Kind kind = Kind::Function;
    JSObjectCallAsFunctionCallback function = nullptr;
    JSObjectGetPropertyCallback getter = nullptr;
    JSObjectSetPropertyCallback setter = nullptr; // none: the property is read-only
    const char* stringValue = nullptr;            // constants: a string, or else
    double numberValue = 0;                       // a number
};

// What the class loader knows of a binding class: its script name, its base
// class (none for the root binding class), its own members, how to make an
// instance for `new` and whether its constructor objects show its constants
// too (instances always do).
struct QZBindingClassInfo {
    using Factory = std::shared_ptr<QZBindingBase> (*)();
    enum class ConstantsOnConstructor { No, Yes };

    const char* name;
    const QZBindingClassInfo* parent;
    std::span<const QZBindingMember> members;
    Factory create;
    ConstantsOnConstructor constantsOnConstructor = ConstantsOnConstructor::No;

    bool isSubclassOf(const QZBindingClassInfo* other) const
    {
        for (const QZBindingClassInfo* info = this; info; info = info->parent) {
            if (info == other)
                return true;
        }
        return false;
    }
};
