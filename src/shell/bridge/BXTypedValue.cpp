/*
 * Builds the zero value of each type code and gives typed access to stored objects and text
 * without copying them.
 */
#include "shell/bridge/BXTypedValue.h"

#include "shell/bridge/BXObject.h"
#include "shell/bridge/BXTypeCode.h"

BXTypedValue BXTypedValue::zero(std::string_view typeCode)
{
    // Qualifiers are skipped first, so "r*" zeroes the same way as "*".
    char code = BXTypeCode::base(typeCode);
    switch (code) {
    case 'c':
        return {code, int8_t(0)};
    case 'C':
        return {code, uint8_t(0)};
    case 's':
        return {code, int16_t(0)};
    case 'S':
        return {code, uint16_t(0)};
    case 'i':
    // 'l' and 'L' are stored as 32-bit integers, which matches their size of 4.
    case 'l':
        return {code, int32_t(0)};
    case 'I':
    case 'L':
        return {code, uint32_t(0)};
    case 'q':
        return {code, int64_t(0)};
    case 'Q':
        return {code, uint64_t(0)};
    case 'f':
        return {code, 0.0f};
    case 'd':
    case 'D':
        return {code, 0.0};
    case 'B':
        return {code, false};
    case '*':
        return {code, Text()};
    case '@':
        return {code, std::shared_ptr<BXObject>()};
    case 0:
        // An empty code gives the default value, whose code is 'v'.
        return {};
    default:
        // An unknown code keeps its letter but holds nothing, so numberAs gives 0 for it.
        return {code, std::monostate()};
    }
}

const std::shared_ptr<BXObject>& BXTypedValue::objectValue() const
{
    // A static empty pointer lets values that hold no object still return a reference that stays
    // valid.
    static const std::shared_ptr<BXObject> none;
    const auto* object = std::get_if<std::shared_ptr<BXObject>>(&storage_);
    return object ? *object : none;
}

const char* BXTypedValue::textValue() const
{
    const auto* text = std::get_if<Text>(&storage_);
    // The pointer points into the stored string and stays usable only while this value lives.
    return text && *text ? (*text)->c_str() : nullptr;
}
