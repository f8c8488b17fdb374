/*
 * Copies letters and digits, folds each run of other characters into one underscore, and then
 * appends the index.
 */
#include "support/CaseName.h"

#include <cctype>

std::string caseName(std::string_view text, size_t index)
{
    std::string name;
    bool separated = true;
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            name += static_cast<char>(c);
            separated = false;
        } else if (!separated) {
            name += '_';
            separated = true;
        }
    }
    // Empty text gives only the index: "" with index 3 gives "3".
    if (!name.empty() && name.back() != '_')
        name += '_';
    return name + std::to_string(index);
}
