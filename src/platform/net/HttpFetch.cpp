/*
 * Runs one blocking GET through CurlTransfer, gathering the status from the response callback and
 * the body from the data callback into a Response. A process-wide atomic flag is set by
 * setCancelled and read by every fetch on any thread. It aborts transfers in flight and stops new
 * ones before they connect.
 */
#include "platform/net/HttpFetch.h"

#include "platform/net/CurlTransfer.h"
#include "platform/net/UrlRequest.h"
#include "platform/net/UrlResponse.h"

#include <atomic>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

namespace {
std::atomic<bool> cancelledFetches{false};
} // namespace

void HttpFetch::setCancelled(bool cancelled)
{
    cancelledFetches.store(cancelled);
}

bool HttpFetch::isHttpUrl(const std::string& text)
{
    const std::string_view view(text);
    return UrlResponse::equalsIgnoringCase(view.substr(0, 5), "http:") ||
           UrlResponse::equalsIgnoringCase(view.substr(0, 6), "https:");
}

HttpFetch::Response HttpFetch::get(const std::string& url, double timeoutSeconds)
{
    Response response;
    if (!isHttpUrl(url)) {
        response.error = "not an http or https URL";
        return response;
    }
    UrlRequest request;
    request.url = url;
    // Never unbounded: a fetch that cannot end would hold its queue.
    request.timeoutSeconds = std::isfinite(timeoutSeconds) && timeoutSeconds > 0 ? timeoutSeconds : 0.001;

    bool tooLarge = false;
    CurlTransfer transfer(
        request, std::nullopt, [&response](const UrlResponse& head) { response.status = head.statusCode; },
        [&response, &tooLarge](const uint8_t* data, size_t length) {
            // Written as a subtraction so the sum cannot overflow. body.size() never exceeds
            // kMaxBodyBytes, so the right side never wraps.
            if (length > kMaxBodyBytes - response.body.size()) {
                tooLarge = true;
                throw std::length_error("body too large"); // ends the transfer
            }
            response.body.insert(response.body.end(), data, data + length);
        });
    transfer.abortWhen([] { return cancelledFetches.load(); });
    // A fetch begun while cancelled never calls perform(), but it still goes through complete() so
    // its outcome and error are set the same way.
    const CURLcode code = cancelledFetches.load() ? CURLE_ABORTED_BY_CALLBACK : transfer.perform();
    const CurlTransfer::Outcome outcome = transfer.complete(code);
    if (outcome == CurlTransfer::Outcome::Failed) {
        // The size limit is named first, then cancellation, then the transfer's own description;
        // any partial body is dropped.
        response.error = tooLarge                  ? "the response is too large"
                         : cancelledFetches.load() ? "cancelled"
                                                   : transfer.error().description;
        response.body.clear();
        return response;
    }
    // No credential was passed, so a held 401 is never released and the callbacks never saw its
    // status; it is reported as an ordinary 401.
    if (outcome == CurlTransfer::Outcome::Challenged)
        response.status = 401;
    if (response.status < 200 || response.status > 299) {
        response.error = "HTTP status " + std::to_string(response.status);
        return response;
    }
    response.ok = true;
    return response;
}

} // namespace platform
