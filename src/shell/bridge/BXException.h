#pragma once

#include <exception>
#include <string>

// The one native exception the bridge catches: a script call that raises it
// sees an Error whose message is the description. Anything else thrown by a
// native method is logged at the engine boundary and never reaches scripts.
class BXException : public std::exception {
public:
    BXException(std::string name, std::string reason);

    // The message sent to an object that has no method for it.
    static BXException unrecognizedSelector(const std::string& selector, const void* receiver);
    // A method argument of the wrong class.
    static BXException invalidArgument(const std::string& reason);

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    const std::string& description() const { return reason_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string name_;
    std::string reason_;
};
