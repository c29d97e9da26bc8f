#include "curlfetch.h"

#include <QtCore/qglobal.h>

#include <curl/curl.h>

#include <memory>
#include <type_traits>

namespace {

struct CurlEasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than one byte per second for the stall limit is
// given up; there is no limit on the length of a transfer that makes progress.
constexpr long kLowSpeedBytesPerSecond = 1;
// curl's default of 16 KiB costs a system call per 16 KiB on a fast link.
constexpr long kReceiveBuffer = 1024 * 1024;

// libcurl's process-wide state, set up by the first download and freed when
// the process ends.
class CurlGlobal
{
public:
    CurlGlobal() : m_ok(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal()
    {
        if (m_ok)
            curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal &) = delete;
    CurlGlobal &operator=(const CurlGlobal &) = delete;
    bool ok() const { return m_ok; }

private:
    bool m_ok;
};

bool curlReady()
{
    // A function-local static: set up exactly once, even when downloads start
    // on several threads at the same time.
    static const CurlGlobal global;
    return global.ok();
}

struct Target
{
    CurlFetchSink sink;
    void *data;
};

size_t writeToSink(char *data, size_t size, size_t count, void *userdata)
{
    // Returning less than was handed over makes curl abort the transfer.
    const auto *target = static_cast<const Target *>(userdata);
    return target->sink(target->data, data, size * count) ? size * count : 0;
}

bool fetch(const char *url, const Target &target, long stallSeconds, long *status)
{
    if (!curlReady())
        return false;
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return false;
    CURL *h = curl.get();
    bool setUp = curl_easy_setopt(h, CURLOPT_URL, url) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp") == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L) == CURLE_OK;
    // A redirect may lead only to the web, never to a local file or another service.
    setUp = setUp && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_USERAGENT, "Vantrel/1.0") == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    setUp =
        setUp && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK;
    setUp =
        setUp && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeToSink) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEDATA, &target) == CURLE_OK;
    if (!setUp || curl_easy_perform(h) != CURLE_OK)
        return false;
    return curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, status) == CURLE_OK;
}

} // namespace

extern "C" Q_DECL_EXPORT bool vantrel_curl_fetch(const char *url, CurlFetchSink sink,
                                                 void *sinkData, long stallSeconds, long *status)
{
    try {
        *status = 0;
        return fetch(url, Target{sink, sinkData}, stallSeconds, status);
    } catch (...) {
        return false;
    }
}

// The exported function must keep the shape clsDownload resolves it as.
static_assert(std::is_same_v<decltype(&vantrel_curl_fetch), CurlFetchFunction>);
