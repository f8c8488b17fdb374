/*
 * Builds the preferred-language list from environment variables looked up by name. The first set
 * variable among LC_ALL, LC_MESSAGES and LANG gives the locale. The colon-separated LANGUAGE
 * entries come first, unless that locale yields no tag. The locale's own tag follows, and "en" is
 * the fallback. current() passes getenv as the lookup.
 */
#include "platform/system/PreferredLanguages.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

std::string nonEmpty(const char* value)
{
    return value ? std::string(value) : std::string();
}

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Keeps the first occurrence and drops empty tags, so "de:de" gives a single "de".
void append(std::vector<std::string>& list, const std::string& tag)
{
    if (!tag.empty() && std::find(list.begin(), list.end(), tag) == list.end())
        list.push_back(tag);
}

} // namespace

std::string PreferredLanguages::tagForLocale(const std::string& locale)
{
    // Drop the codeset and the modifier.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    std::replace(name.begin(), name.end(), '_', '-');
    // A space or any other character outside letters, digits and '-' makes the whole entry
    // unusable.
    if (!std::all_of(name.begin(), name.end(), [](char c) { return isLetterOrDigit(c) || c == '-'; }))
        return {};
    return name;
}

std::vector<std::string> PreferredLanguages::fromVariables(const Lookup& lookup)
{
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = nonEmpty(lookup(name));
        if (!locale.empty())
            break;
    }
    std::string localeTag = tagForLocale(locale);

    std::vector<std::string> languages;
    // The list is ignored under the "C" locale, as message catalogues do.
    bool plainLocale = !locale.empty() && localeTag.empty();
    std::string list = nonEmpty(lookup("LANGUAGE"));
    if (!plainLocale) {
        size_t start = 0;
        // Uses <= so the segment after the last colon is read too. "fr:de" gives "fr" then "de".
        // An empty list gives one empty segment, which append drops.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos)
                end = list.size();
            append(languages, tagForLocale(list.substr(start, end - start)));
            start = end + 1;
        }
    }
    append(languages, localeTag);
    if (languages.empty())
        languages.push_back("en");
    return languages;
}

std::vector<std::string> PreferredLanguages::current()
{
    return fromVariables([](const char* name) { return std::getenv(name); });
}

} // namespace platform
