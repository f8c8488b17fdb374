/*
 * Holds the process-wide bundle: a resource folder with its trailing slashes trimmed, an
 * identifier, and a string map of information properties that loadInfoFile fills from Info.json
 * and setInfoValue can set. loadInfoFile builds its path from resourcePath_, so setResourcePath
 * must come first. A later setInfoValue replaces a value read from the file.
 */
#include "platform/system/Bundle.h"

#include "platform/Log.h"
#include "platform/net/Url.h"
#include "platform/system/FileReader.h"

#include <nlohmann/json.hpp>

namespace platform {

namespace {

// What a value is, for a line that says it is not a string.
std::string bundleKindOf(const nlohmann::json& value)
{
    // Names null bare, gives objects and arrays "an" ("an object", "an array") and other kinds "a"
    // ("a number", "a boolean").
    if (value.is_null())
        return "null";
    if (value.is_object() || value.is_array())
        return std::string("an ") + value.type_name();
    return std::string("a ") + value.type_name();
}

} // namespace

Bundle& Bundle::main()
{
    // Built on the first call, with thread-safe initialisation, and shared by the whole process.
    static Bundle bundle;
    return bundle;
}

Bundle::Bundle() = default;

void Bundle::setResourcePath(std::string path)
{
    // Keeps a lone "/": "/opt/app//" becomes "/opt/app" and "/" stays "/", so appending
    // "/Info.json" gives a single separator.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    resourcePath_ = std::move(path);
}

std::string Bundle::infoValue(const std::string& key) const
{
    auto it = info_.find(key);
    // An absent key and a key set to "" both give an empty string; hasInfoValue tells them apart.
    return it == info_.end() ? std::string() : it->second;
}

bool Bundle::hasInfoValue(const std::string& key) const
{
    return info_.count(key) != 0;
}

void Bundle::setInfoValue(const std::string& key, std::string value)
{
    info_[key] = std::move(value);
}

void Bundle::loadInfoFile()
{
    const std::string path = resourcePath_ + "/Info.json";
    std::string text;
    const FileReader::Result read = FileReader::read(path, kMaxInfoFileBytes, text);
    // A missing file is no fault and logs nothing: the settings keep their defaults.
    if (read.fault == FileReader::Fault::Missing)
        return;
    if (!read.ok()) {
        Log::line("Warning: " + FileReader::describe(path, read) + "; the settings keep their defaults.");
        return;
    }
    // With exceptions off, malformed text gives a discarded value instead of a throw. A top-level
    // array or scalar is refused as well.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::line("Warning: Info.json is not a JSON object; ignored.");
        return;
    }
    for (auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            Log::line("Warning: Info.json: the value of " + Url::quotedOnOneLine(key) + " is " + bundleKindOf(value) +
                      ", not a string; ignored.");
            continue;
        }
        // This key also replaces the identifier, over the default and any earlier
        // setBundleIdentifier, and it stays in info_ too.
        if (key == "CFBundleIdentifier")
            identifier_ = value.get<std::string>();
        info_[key] = value.get<std::string>();
    }
}

} // namespace platform
