#pragma once

#include "platform/net/UrlChallenge.h"
#include "platform/net/UrlError.h"
#include "platform/net/UrlResponse.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class UrlTask;

// Receives a task's reports on the main thread, never from inside the
// transfer library: a delegate may cancel its task, start others or run a
// synchronous request from any of them. A task reports one response, then
// its data pieces, then exactly one of finish and fail; a challenge may come
// before the response. Nothing follows a cancel.
class UrlTaskDelegate {
public:
    virtual ~UrlTaskDelegate() = default;

    virtual void urlTaskDidReceiveResponse(UrlTask& task, const UrlResponse& response) = 0;
    virtual void urlTaskDidReceiveData(UrlTask& task, const uint8_t* bytes, size_t length) = 0;
    virtual void urlTaskDidFinish(UrlTask& task) = 0;
    virtual void urlTaskDidFail(UrlTask& task, const UrlError& error) = 0;
    virtual UrlChallenge::Answer urlTaskDidReceiveChallenge(UrlTask& task, const UrlChallenge& challenge) = 0;
};

} // namespace platform
