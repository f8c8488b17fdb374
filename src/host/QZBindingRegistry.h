#pragma once

#include <string>
#include <string_view>

struct QZBindingClassInfo;

// Finds binding classes by script name ("Canvas" for QZBindingCanvas). The
// engine's classes are listed in one place (QZBindingRegistry.cpp); tests may
// register classes of their own.
class QZBindingRegistry {
public:
    static const QZBindingClassInfo* find(std::string_view name);
    static void registerClass(const QZBindingClassInfo& info);
};
