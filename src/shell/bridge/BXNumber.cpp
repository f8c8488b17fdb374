/*
 * Wraps a double together with the one-letter type code it was made with. withBool stores 1 or 0
 * under 'c', and withDouble stores the value under 'd'. The class record gives scripts only
 * doubleValue.
 */
#include "shell/bridge/BXNumber.h"

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXMember.h"

#include "host/QZNumber.h"

#include <charconv>

std::shared_ptr<BXNumber> BXNumber::withBool(bool value)
{
    // The boolean is kept as the number 1 or 0, so boolValue and doubleValue both read it back.
    return std::make_shared<BXNumber>(value ? 1 : 0, 'c');
}

std::shared_ptr<BXNumber> BXNumber::withDouble(double value)
{
    return std::make_shared<BXNumber>(value, 'd');
}

int8_t BXNumber::boolValue() const
{
    // The value's integer is cut down to its lowest byte and read as a signed byte. A number made
    // by withBool(true) reads back as 1.
    return static_cast<int8_t>(static_cast<uint8_t>(QZCheckedInteger<int64_t>(value_) & 0xFF));
}

std::string BXNumber::description() const
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value_);
    // If std::to_chars fails, for example because the text would not fit in the 64-byte buffer,
    // the description falls back to "0".
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

const BXClass& BXNumber::classRecord()
{
    // The record lists BXObject as the superclass, gives no allocator, and adds only doubleValue
    // to the methods inherited from BXObject.
    static const BXClass record("BXNumber", &BXObject::classRecord(), nullptr, {
        BXInstanceMethod<&BXNumber::doubleValue>("doubleValue"),
    });
    return record;
}
