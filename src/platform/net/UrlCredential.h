#pragma once

#include <string>

namespace platform {

// A user name and password offered for one request only: never stored.
struct UrlCredential {
    std::string user;
    std::string password;
};

} // namespace platform
