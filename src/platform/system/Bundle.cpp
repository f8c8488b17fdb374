#include "platform/system/Bundle.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace platform {

Bundle& Bundle::main()
{
    static Bundle bundle;
    return bundle;
}

Bundle::Bundle() = default;

void Bundle::setResourcePath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    resourcePath_ = std::move(path);
}

std::string Bundle::infoValue(const std::string& key) const
{
    auto it = info_.find(key);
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
    std::ifstream in(resourcePath_ + "/Info.json");
    if (!in)
        return;
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        Log::line("Warning: Info.json is not a JSON object; ignored.");
        return;
    }
    for (auto& [key, value] : json.items()) {
        if (!value.is_string())
            continue;
        if (key == "CFBundleIdentifier")
            identifier_ = value.get<std::string>();
        info_[key] = value.get<std::string>();
    }
}

} // namespace platform
