#include "curlfetch.h"

#include <QtCore/qglobal.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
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
    CurlFetchProgress progress;
    void *data;
    CurlFetchReport *report;
};

// Copies text into a report's array, cut to fit and always terminated.
template <std::size_t N> void store(char (&into)[N], const char *text, std::size_t length)
{
    length = std::min(length, N - 1);
    std::memcpy(into, text, length);
    into[length] = '\0';
}

template <std::size_t N> void store(char (&into)[N], const char *text)
{
    store(into, text, std::strlen(text));
}

size_t writeToSink(char *data, size_t size, size_t count, void *userdata)
{
    // Returning less than was handed over makes curl abort the transfer.
    const auto *target = static_cast<const Target *>(userdata);
    return target->sink(target->data, data, size * count) ? size * count : 0;
}

// Keeps the reason phrase of each response's status line ("HTTP/1.1 404 Not
// Found"), so the last one is the final response's. HTTP/2 sends none.
size_t readHeader(char *data, size_t size, size_t count, void *userdata)
{
    const auto *target = static_cast<const Target *>(userdata);
    const std::string_view line(data, size * count);
    if (line.substr(0, 5) == "HTTP/") {
        std::string_view reason;
        // Protocol, space, three digits, space, phrase.
        if (const size_t code = line.find(' ');
            code != std::string_view::npos && line.size() > code + 5 && line[code + 4] == ' ')
            reason = line.substr(code + 5);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
            reason.remove_suffix(1);
        store(target->report->reason, reason.data(), reason.size());
    }
    return size * count;
}

// Called by curl while it transfers and at least once a second while it
// waits; anything but 0 aborts the transfer.
int reportToSink(void *clientp, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                 curl_off_t)
{
    const auto *target = static_cast<const Target *>(clientp);
    // curl says 0 for a total it does not know yet.
    return target->progress(target->data, downloaded, downloadTotal > 0 ? downloadTotal : -1) ? 0
                                                                                              : 1;
}

int failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        return kCurlFetchStatus;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return kCurlFetchCertificate;
    case CURLE_WRITE_ERROR:
    case CURLE_ABORTED_BY_CALLBACK:
        return kCurlFetchAborted;
    default:
        return kCurlFetchNetwork;
    }
}

bool failed(CurlFetchReport *report, CURLcode code, const char *errorBuffer)
{
    report->failure = failureOf(code);
    // The buffer's words are the more precise ("SSL certificate problem:
    // self-signed certificate"); curl leaves it empty for some failures.
    store(report->text, errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
    return false;
}

bool fetch(const char *url, const Target &target, long stallSeconds, long *status)
{
    char errorBuffer[CURL_ERROR_SIZE] = {};
    if (!curlReady())
        return failed(target.report, CURLE_FAILED_INIT, errorBuffer);
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return failed(target.report, CURLE_FAILED_INIT, errorBuffer);
    CURL *h = curl.get();
    bool setUp = curl_easy_setopt(h, CURLOPT_URL, url) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK;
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
    setUp = setUp && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &readHeader) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_HEADERDATA, &target) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &reportToSink) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &target) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!setUp)
        return failed(target.report, CURLE_FAILED_INIT, errorBuffer);
    const CURLcode result = curl_easy_perform(h);
    // Also after a failure status, which the caller names.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, status);
    if (result != CURLE_OK)
        return failed(target.report, result, errorBuffer);
    return true;
}

} // namespace

extern "C" Q_DECL_EXPORT bool vantrel_curl_fetch_3(const char *url, CurlFetchSink sink,
                                                   CurlFetchProgress progress, void *sinkData,
                                                   long stallSeconds, long *status,
                                                   CurlFetchReport *report)
{
    try {
        *status = 0;
        *report = CurlFetchReport{};
        return fetch(url, Target{sink, progress, sinkData, report}, stallSeconds, status);
    } catch (...) {
        report->failure = kCurlFetchNetwork;
        store(report->text, "the transfer failed");
        return false;
    }
}

// The exported function must keep the shape clsDownload resolves it as.
static_assert(std::is_same_v<decltype(&vantrel_curl_fetch_3), CurlFetchFunction>);
