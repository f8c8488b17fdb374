#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The user's preferred languages, most preferred first, as language tags
// ("de-AT", "en"), read from the environment the way message catalogues
// read it: the LANGUAGE list first (unless the locale is "C" or "POSIX"),
// then the first of LC_ALL, LC_MESSAGES and LANG that is set. Never empty:
// "en" when nothing usable is set.
class PreferredLanguages {
public:
    using Lookup = std::function<const char*(const char* name)>;

    static std::vector<std::string> current();
    // The same from any variable lookup (tests).
    static std::vector<std::string> fromVariables(const Lookup& lookup);

    // "de_AT.UTF-8@euro" -> "de-AT"; empty for "C", "POSIX" and the empty text.
    static std::string tagForLocale(const std::string& locale);
};

} // namespace platform
