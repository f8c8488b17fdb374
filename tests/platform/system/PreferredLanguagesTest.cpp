#include "platform/system/PreferredLanguages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using platform::PreferredLanguages;

struct LanguageCase {
    const char* name;
    std::map<std::string, std::string> variables;
    std::vector<std::string> languages;
};

class PreferredLanguagesTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(PreferredLanguagesTest, ReadsTheEnvironment)
{
    const auto& variables = GetParam().variables;
    auto lookup = [&variables](const char* name) -> const char* {
        auto it = variables.find(name);
        return it == variables.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(PreferredLanguages::fromVariables(lookup), GetParam().languages);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, PreferredLanguagesTest,
    ::testing::Values(
        LanguageCase {"Nothing", {}, {"en"}},
        LanguageCase {"Lang", {{"LANG", "de_DE.UTF-8"}}, {"de-DE"}},
        LanguageCase {"Modifier", {{"LANG", "de_AT.ISO-8859-15@euro"}}, {"de-AT"}},
        LanguageCase {"LanguageOnly", {{"LANG", "fi"}}, {"fi"}},
        LanguageCase {"AllBeforeMessages", {{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}},
                      {"fr-FR"}},
        LanguageCase {"MessagesBeforeLang", {{"LC_MESSAGES", "it_IT"}, {"LANG", "de_DE"}}, {"it-IT"}},
        LanguageCase {"EmptyIsUnset", {{"LC_ALL", ""}, {"LANG", "pt_BR"}}, {"pt-BR"}},
        LanguageCase {"ListFirst", {{"LANGUAGE", "sv:nb_NO:en"}, {"LANG", "nb_NO.UTF-8"}}, {"sv", "nb-NO", "en"}},
        LanguageCase {"ListWithEmptyEntries", {{"LANGUAGE", ":es::"}, {"LANG", "es_MX"}}, {"es", "es-MX"}},
        LanguageCase {"ListIgnoredUnderC", {{"LANGUAGE", "de"}, {"LANG", "C"}}, {"en"}},
        LanguageCase {"ListIgnoredUnderPosix", {{"LANGUAGE", "de"}, {"LC_ALL", "POSIX"}}, {"en"}},
        LanguageCase {"ListWithoutLocale", {{"LANGUAGE", "ja"}}, {"ja"}},
        LanguageCase {"CUtf8", {{"LANG", "C.UTF-8"}}, {"en"}},
        LanguageCase {"Garbage", {{"LANG", "../../etc"}}, {"en"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
