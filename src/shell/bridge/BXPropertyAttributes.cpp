/*
 * Parses a declared property's attribute text, splits it at commas, and reads each piece by its
 * first letter. The getter and setter selectors fall back to the property name, or to the derived
 * "setName:" form, when the text names none. BXSetterSelector builds that derived form and is also
 * used directly for class-side setters.
 */
#include "shell/bridge/BXPropertyAttributes.h"

#include <cctype>

BXPropertyAttributes BXPropertyAttributes::parse(std::string_view name, std::string_view text)
{
    BXPropertyAttributes attributes;
    attributes.name = std::string(name);
    attributes.text = std::string(text);
    size_t start = 0;
    // Using <= lets the loop handle an empty text or a trailing empty piece. "Tq," yields "Tq" and
    // then an empty piece at start 3, which is skipped before the loop breaks on npos.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        // When there is no further comma, the piece runs to the end of the text. Otherwise it
        // stops just before the comma.
        std::string_view piece = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        if (!piece.empty()) {
            // The text after the first letter is the attribute's argument. In "GisCompleted" the
            // argument is "isCompleted".
            std::string rest(piece.substr(1));
            switch (piece.front()) {
            case 'T':
                // An object type such as T@"Name" is reduced to "@", so callers only have to test
                // a single code for objects.
                attributes.typeCode = rest.starts_with('@') ? "@" : rest;
                break;
            case 'R':
                attributes.readOnly = true;
                break;
            case 'C':
                attributes.memory = Memory::Copy;
                break;
            case '&':
                attributes.memory = Memory::Retain;
                break;
            case 'S':
                attributes.setter = rest;
                break;
            case 'G':
                attributes.getter = rest;
                break;
            case 'V':
                attributes.instanceVariable = rest;
                break;
            // Unknown letters such as N are skipped without any error.
            default:
                break;
            }
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return attributes;
}

std::string BXPropertyAttributes::getterSelector() const
{
    return getter ? *getter : name;
}

std::string BXPropertyAttributes::setterSelector() const
{
    return setter ? *setter : BXSetterSelector(name);
}

std::string BXSetterSelector(std::string_view name)
{
    std::string selector = "set";
    selector += name;
    // An empty name gives "set:" with nothing to upper-case. The name "count" becomes "setCount:".
    if (selector.size() > 3)
        selector[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(selector[3])));
    return selector + ":";
}
