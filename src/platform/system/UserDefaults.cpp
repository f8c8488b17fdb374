#include "platform/system/UserDefaults.h"

#include "platform/ui/Application.h"
#include "platform/system/Bundle.h"
#include "platform/Log.h"
#include "platform/runloop/NotificationCenter.h"
#include "platform/runloop/RunLoopTimer.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Soon enough that a crash loses little, late enough that a burst of changes
// makes one write.
constexpr double kWriteDelaySeconds = 1.0;

// Files nested deeper than this are not ours; the rest becomes null instead
// of exhausting the stack.
constexpr int kMaxNestingDepth = 256;

// Dates have no JSON type: they are written as an object of this one key.
constexpr const char* kDateKey = "$date";

const char* const kWriteNotifications[] = {
    kWillResignActiveNotification,
    kDidEnterBackgroundNotification,
    kWillTerminateNotification,
};

std::shared_ptr<UserDefaults>& standardSlot()
{
    // Never destroyed: an exit handler writes the store instead, so that no
    // static object it uses may have gone before it.
    static auto* slot = new std::shared_ptr<UserDefaults>();
    return *slot;
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string configurationFolder()
{
    // Relative values are invalid by the base-directory convention.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

// A domain name as one file name: no folder separators, no hidden or parent
// names.
std::string fileNameForDomain(const std::string& domainName)
{
    std::string name;
    for (char c : domainName)
        name += (c == '/' || c == '\0') ? '_' : c;
    if (name.empty() || name[0] == '.')
        name.insert(name.begin(), '_');
    return name + ".json";
}

Json toJson(const Value& value)
{
    if (value.isBoolean())
        return value.asBoolean();
    if (value.isNumber())
        return value.asNumber();
    if (value.isString())
        return value.asString();
    if (value.isDate())
        return Json{{kDateKey, value.asDate()}};
    if (value.isArray()) {
        Json array = Json::array();
        for (const Value& item : value.asArray())
            array.push_back(toJson(item));
        return array;
    }
    if (value.isDictionary()) {
        Json object = Json::object();
        for (const auto& [key, item] : value.asDictionary())
            object[key] = toJson(item);
        return object;
    }
    return nullptr;
}

Value fromJson(const Json& json, int depth)
{
    if (depth > kMaxNestingDepth)
        return Value::null();
    switch (json.type()) {
    case Json::value_t::boolean:
        return Value::boolean(json.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return Value::number(json.get<double>());
    case Json::value_t::string:
        return Value::string(json.get<std::string>());
    case Json::value_t::array: {
        Value::Array array;
        array.reserve(json.size());
        for (const Json& item : json)
            array.push_back(fromJson(item, depth + 1));
        return Value::array(std::move(array));
    }
    case Json::value_t::object: {
        if (json.size() == 1 && json.contains(kDateKey) && json[kDateKey].is_number())
            return Value::date(json[kDateKey].get<double>());
        Value::Dictionary dictionary;
        for (const auto& [key, item] : json.items())
            dictionary.emplace(key, fromJson(item, depth + 1));
        return Value::dictionary(std::move(dictionary));
    }
    default:
        return Value::null();
    }
}

void reportFailure(const std::string& text, bool toStandardError)
{
    if (toStandardError) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    Log::line(text);
}

bool writeAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// ---- The standard store ----------------------------------------------------

std::shared_ptr<UserDefaults> UserDefaults::standard()
{
    std::shared_ptr<UserDefaults>& slot = standardSlot();
    if (!slot) {
        static const bool exitHandlerInstalled = std::atexit(&UserDefaults::synchronizeStandardAtExit) == 0;
        (void)exitHandlerInstalled;
        std::string path = pathForDomain(Bundle::main().bundleIdentifier());
        if (path.empty())
            Log::line("UserDefaults: there is no configuration folder (HOME is not set); settings are kept only "
                      "until the application quits.");
        slot = std::make_shared<UserDefaults>(std::move(path));
    }
    return slot;
}

void UserDefaults::resetStandard()
{
    std::shared_ptr<UserDefaults>& slot = standardSlot();
    if (slot)
        slot->synchronize();
    slot.reset();
}

void UserDefaults::synchronizeStandardAtExit()
{
    if (const std::shared_ptr<UserDefaults>& slot = standardSlot())
        slot->synchronize(FailureReport::StandardError);
}

std::string UserDefaults::pathForDomain(const std::string& domainName)
{
    std::string folder = configurationFolder();
    if (folder.empty())
        return {};
    return folder + "/tiku/" + fileNameForDomain(domainName);
}

// ---- Lifetime ----------------------------------------------------------------

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath))
{
    load();
    for (const char* name : kWriteNotifications)
        NotificationCenter::defaultCenter().addObserver(this, name, [this](const Notification&) { synchronize(); });
}

UserDefaults::~UserDefaults()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    if (writeTimer_)
        writeTimer_->invalidate();
    writeTimer_.reset();
    synchronize();
}

void UserDefaults::load()
{
    if (filePath_.empty())
        return;
    std::error_code error;
    if (!fs::exists(filePath_, error))
        return;
    std::ifstream in(filePath_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Json json = Json::parse(text.str(), nullptr, false);
    if (!in || json.is_discarded() || !json.is_object()) {
        // Left in place: whatever wrote it may be worth a look, and the next
        // write replaces it anyway.
        Log::line("UserDefaults: " + filePath_ + " is not a settings file (a JSON object); starting with no settings.");
        return;
    }
    for (const auto& [key, item] : json.items())
        values_.emplace(key, fromJson(item, 1));
}

// ---- Reading -------------------------------------------------------------------

std::optional<Value> UserDefaults::object(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> UserDefaults::string(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return std::nullopt;
    const Value& value = it->second;
    if (value.isString())
        return value.asString();
    if (value.isNumber() || value.isBoolean())
        return numberText(value.asNumber());
    return std::nullopt;
}

bool UserDefaults::boolean(const std::string& key) const
{
    auto it = values_.find(key);
    if (it == values_.end())
        return false;
    const Value& value = it->second;
    return (value.isBoolean() || value.isNumber()) && value.asBoolean();
}

bool UserDefaults::contains(const std::string& key) const
{
    return values_.count(key) != 0;
}

std::vector<std::string> UserDefaults::keys() const
{
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_)
        keys.push_back(key);
    return keys;
}

std::optional<std::string> UserDefaults::keyAt(size_t index) const
{
    if (index >= values_.size())
        return std::nullopt;
    return std::next(values_.begin(), static_cast<std::ptrdiff_t>(index))->first;
}

size_t UserDefaults::count() const
{
    return values_.size();
}

std::string UserDefaults::numberText(double number)
{
    if (std::isnan(number))
        return "nan";
    if (std::isinf(number))
        return number > 0 ? "inf" : "-inf";
    if (number == 0)
        return "0"; // also -0
    char buffer[64];
    if (std::trunc(number) == number && std::fabs(number) < 1e21) {
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
        if (error == std::errc())
            return std::string(buffer, end);
    }
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// ---- Changing -------------------------------------------------------------------

void UserDefaults::setObject(const std::string& key, Value value)
{
    values_[key] = std::move(value);
    changed();
}

void UserDefaults::setString(const std::string& key, std::string value)
{
    setObject(key, Value::string(std::move(value)));
}

void UserDefaults::setBoolean(const std::string& key, bool value)
{
    setObject(key, Value::boolean(value));
}

void UserDefaults::remove(const std::string& key)
{
    if (values_.erase(key))
        changed();
}

void UserDefaults::removeAll()
{
    values_.clear();
    // Written even when nothing was stored: the file may hold what this
    // store could not read.
    changed();
}

void UserDefaults::changed()
{
    dirty_ = true;
    if (writeTimer_ && writeTimer_->isValid())
        return;
    writeTimer_ = RunLoopTimer::schedule(kWriteDelaySeconds, false, [this] { synchronize(); });
}

// ---- Writing -------------------------------------------------------------------

bool UserDefaults::synchronize()
{
    return synchronize(FailureReport::Log);
}

bool UserDefaults::synchronize(FailureReport report)
{
    if (writeTimer_)
        writeTimer_->invalidate();
    if (!dirty_)
        return true;
    return write(report);
}

bool UserDefaults::write(FailureReport report)
{
    if (filePath_.empty()) {
        dirty_ = false;
        return true;
    }
    const bool toStandardError = report == FailureReport::StandardError;
    Json json = Json::object();
    for (const auto& [key, value] : values_)
        json[key] = toJson(value);
    // Keys come out sorted (the object is an ordered map); text that is not
    // UTF-8 is replaced rather than refused.
    const std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    const fs::path path(filePath_);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);

    std::string temporaryName = filePath_ + ".XXXXXX";
    int fd = mkstemp(temporaryName.data());
    if (fd < 0) {
        reportFailure("UserDefaults: could not write " + filePath_ + ": " + std::strerror(errno), toStandardError);
        return false;
    }
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && std::rename(temporaryName.c_str(), filePath_.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlink(temporaryName.c_str());
        reportFailure("UserDefaults: could not write " + filePath_ + ": " + std::strerror(savedErrno), toStandardError);
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace platform
