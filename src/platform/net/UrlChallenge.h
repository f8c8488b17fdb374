#pragma once

#include "platform/net/UrlCredential.h"
#include "platform/net/UrlResponse.h"

#include <optional>
#include <string>

namespace platform {

// A server asked for authentication (HTTP 401 with WWW-Authenticate).
struct UrlChallenge {
    // How many credentials this request already offered and saw refused.
    int previousFailureCount = 0;
    std::string host;
    // The WWW-Authenticate field, as sent.
    std::string authenticate;
    UrlResponse failureResponse;

    // How the delegate answers.
    struct Answer {
        enum class Disposition {
            // Repeat the request offering the credential.
            UseCredential,
            // Take the refusal as the response.
            ContinueWithoutCredential,
            // End the request with UserCancelledAuthentication.
            Cancel,
        };
        Disposition disposition = Disposition::Cancel;
        std::optional<UrlCredential> credential;
    };
};

} // namespace platform
