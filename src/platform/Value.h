#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A native value as the platform's collections hold them: the null object,
// a boolean or number (a boolean remembers that it is one), a string, a date
// (seconds since 1970), an array or a dictionary with string keys.
class Value {
public:
    struct Null {};
    struct Date {
        double secondsSince1970 = 0;
    };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() : data_(Null{}) {}
    static Value null() { return Value(); }
    static Value boolean(bool b) { return Value(b); }
    static Value number(double d) { return Value(d); }
    static Value string(std::string s) { return Value(std::move(s)); }
    static Value date(double secondsSince1970) { return Value(Date{secondsSince1970}); }
    static Value array(Array a = {}) { return Value(std::move(a)); }
    static Value dictionary(Dictionary d = {}) { return Value(std::move(d)); }

    bool isNull() const { return std::holds_alternative<Null>(data_); }
    bool isBoolean() const { return std::holds_alternative<bool>(data_); }
    bool isNumber() const { return std::holds_alternative<double>(data_); }
    bool isString() const { return std::holds_alternative<std::string>(data_); }
    bool isDate() const { return std::holds_alternative<Date>(data_); }
    bool isArray() const { return std::holds_alternative<Array>(data_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(data_); }

    bool asBoolean() const { return isBoolean() ? std::get<bool>(data_) : asNumber() != 0; }
    // Booleans read as 0 or 1, everything else that is not a number as 0.
    double asNumber() const
    {
        if (isNumber())
            return std::get<double>(data_);
        if (isBoolean())
            return std::get<bool>(data_) ? 1 : 0;
        return 0;
    }
    const std::string& asString() const { return std::get<std::string>(data_); }
    double asDate() const { return std::get<Date>(data_).secondsSince1970; }
    const Array& asArray() const { return std::get<Array>(data_); }
    Array& asArray() { return std::get<Array>(data_); }
    const Dictionary& asDictionary() const { return std::get<Dictionary>(data_); }
    Dictionary& asDictionary() { return std::get<Dictionary>(data_); }

    bool operator==(const Value& other) const;

private:
    explicit Value(bool b) : data_(b) {}
    explicit Value(double d) : data_(d) {}
    explicit Value(std::string s) : data_(std::move(s)) {}
    explicit Value(Date d) : data_(d) {}
    explicit Value(Array a) : data_(std::move(a)) {}
    explicit Value(Dictionary d) : data_(std::move(d)) {}

    std::variant<Null, bool, double, std::string, Date, Array, Dictionary> data_;
};

} // namespace platform
