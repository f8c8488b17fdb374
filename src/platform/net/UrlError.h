#pragma once

#include <string>

namespace platform {

// Why a load failed. The description is for logs only: a name in it shows
// as a log line shows one (Url::redactedOnOneLine).
struct UrlError {
    enum class Code {
        Unknown,
        TimedOut,
        BadUrl,
        UnsupportedUrl,
        CannotFindHost,
        CannotConnectToHost,
        NetworkConnectionLost,
        TooManyRedirects,
        SecureConnectionFailed,
        UserCancelledAuthentication,
        FileDoesNotExist,
        FileNotReadable,
        ResourceTooLarge,
        CannotDecodeContentData,
    };

    Code code = Code::Unknown;
    std::string description;
};

} // namespace platform
