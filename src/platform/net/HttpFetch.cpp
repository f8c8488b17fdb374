#include "platform/net/HttpFetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <mutex>
#include <new>

namespace platform {

namespace {

// curl_global_init is not safe to race with itself or with handle creation.
void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::vector<uint8_t>* body;
    bool overflowed = false;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t length = size * count;
    if (sink->body->size() + length > HttpFetch::kMaxBodyBytes) {
        sink->overflowed = true;
        return 0; // aborts the transfer
    }
    try {
        sink->body->insert(sink->body->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        sink->overflowed = true;
        return 0;
    }
    return length;
}

bool hasPrefixIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool HttpFetch::isHttpUrl(const std::string& text)
{
    return hasPrefixIgnoringCase(text, "http:") || hasPrefixIgnoringCase(text, "https:");
}

HttpFetch::Response HttpFetch::get(const std::string& url, double timeoutSeconds)
{
    Response response;
    if (!isHttpUrl(url)) {
        response.error = "not an http or https URL";
        return response;
    }
    initialiseCurlOnce();
    CURL* handle = curl_easy_init();
    if (!handle) {
        response.error = "no transfer handle";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    Sink sink{&response.body};
    long timeoutMs = 1;
    if (std::isfinite(timeoutSeconds) && timeoutSeconds > 0)
        timeoutMs = static_cast<long>(std::min(timeoutSeconds * 1000.0, 2147483647.0));

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Signals cannot carry the time-out on a worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);

    const CURLcode code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(handle);

    if (sink.overflowed) {
        response.error = "the response is too large";
        response.body.clear();
        return response;
    }
    if (code != CURLE_OK) {
        response.error = errorText[0] ? errorText : curl_easy_strerror(code);
        response.body.clear();
        return response;
    }
    if (response.status < 200 || response.status > 299) {
        response.error = "HTTP status " + std::to_string(response.status);
        return response;
    }
    response.ok = true;
    return response;
}

} // namespace platform
