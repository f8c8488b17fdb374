#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The types of a method parsed from its type-code text: the result first,
// then every argument, the receiver ("@") and the selector (":") included.
// "v@:q" is a method without result taking one signed 64-bit integer.
class BXMethodSignature {
public:
    // None when the text is malformed or names fewer than the result, the
    // receiver and the selector.
    static std::optional<BXMethodSignature> parse(std::string_view types);

    const std::string& types() const { return types_; }
    const std::string& methodReturnType() const { return codes_.front(); }
    // Bytes of the result; 0 for "v".
    size_t methodReturnLength() const;
    // Receiver and selector included.
    size_t numberOfArguments() const { return codes_.size() - 1; }
    const std::string& argumentType(size_t index) const { return codes_.at(index + 1); }

private:
    std::string types_;
    std::vector<std::string> codes_;
};
