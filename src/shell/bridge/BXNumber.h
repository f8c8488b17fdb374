#pragma once

#include "shell/bridge/BXObject.h"

#include <cstdint>

// A number object: its value and the type code it was made with ("c" for
// booleans, "d" for script numbers). The code decides whether it reads back
// as a boolean.
class BXNumber : public BXObject {
public:
    BXNumber(double value, char typeCode) : value_(value), typeCode_(typeCode) {}

    static std::shared_ptr<BXNumber> withBool(bool value);
    static std::shared_ptr<BXNumber> withDouble(double value);

    double doubleValue() const { return value_; }
    char typeCode() const { return typeCode_; }
    // The one-byte reading of booleans: the low byte of the value.
    int8_t boolValue() const;

    std::string description() const override;
    static const BXClass& classRecord();
    const BXClass& objectClass() const override { return classRecord(); }

private:
    double value_;
    char typeCode_;
};
