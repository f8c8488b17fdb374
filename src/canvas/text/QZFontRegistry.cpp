/*
 * Forwards registration to QZFont and path lookups to the platform font library; it keeps no state
 * of its own.
 */
#include "canvas/text/QZFontRegistry.h"

#include "canvas/text/QZFont.h"

#include "platform/text/FontLibrary.h"

QZFontRegistry& QZFontRegistry::shared()
{
    static QZFontRegistry registry;
    return registry;
}

bool QZFontRegistry::loadFontAtPath(const std::string& path)
{
    return QZFont::loadFontAtPath(path);
}

std::optional<std::string> QZFontRegistry::pathForName(const std::string& postScriptName) const
{
    return platform::FontLibrary::shared().registeredPath(postScriptName);
}
