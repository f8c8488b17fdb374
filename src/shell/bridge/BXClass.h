#pragma once

#include "shell/bridge/BXMethod.h"
#include "shell/bridge/BXPropertyAttributes.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class BXObject;
struct BXMember;

// What the bridge knows of a native class: its name, its superclass, its
// own instance and class methods in declaration order and its declared
// properties. Classes list these in a member table (BXMember.h); a
// declared property must name methods the class has, with its own type
// code, or building the record throws std::logic_error.
class BXClass {
public:
    using Allocator = std::shared_ptr<BXObject> (*)();

    BXClass(std::string name, const BXClass* superclass, Allocator allocator, std::initializer_list<BXMember> members);
    BXClass(const BXClass&) = delete;
    BXClass& operator=(const BXClass&) = delete;

    const std::string& name() const { return name_; }
    const BXClass* superclass() const { return superclass_; }

    const std::vector<BXMethod>& instanceMethods() const { return instanceMethods_; }
    const std::vector<BXMethod>& classMethods() const { return classMethods_; }
    const std::vector<BXPropertyAttributes>& properties() const { return properties_; }

    // Own or inherited; null when none.
    const BXMethod* instanceMethod(std::string_view selector) const;
    const BXMethod* classMethod(std::string_view selector) const;
    const BXPropertyAttributes* property(std::string_view name) const;

    bool isSubclassOf(const BXClass& other) const;
    // A new, uninitialised instance ("alloc"); null for classes that have
    // no instances.
    std::shared_ptr<BXObject> alloc() const;

private:
    void checkProperty(const BXPropertyAttributes& property) const;

    std::string name_;
    const BXClass* superclass_;
    Allocator allocator_;
    std::vector<BXMethod> instanceMethods_;
    std::vector<BXMethod> classMethods_;
    std::vector<BXPropertyAttributes> properties_;
};
