#include "curlfetch.h"

#include <QByteArray>
#include <QtCore/qglobal.h>

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

struct CurlEasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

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
    // Body bytes handed to the sink so far: the final response's only, since
    // curl passes over the body of a response it follows or continues after.
    long long delivered = 0;
    // The code of the latest http status line (-1 when it held none). The
    // response being read is one curl goes on from (an interim 1xx, or a
    // 3xx with a Location it follows): its length is none of the caller's.
    int status = 0;
    bool location = false;
    bool passedOver() const { return status / 100 == 1 || (status / 100 == 3 && location); }
};

// Copies text into a report's array, cut to fit and always terminated.
template <std::size_t N> void store(char (&into)[N], const char *text, std::size_t length)
{
    length = std::min(length, N - 1);
    // An empty text may come without any storage (a null pointer).
    if (length > 0)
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
    auto *target = static_cast<Target *>(userdata);
    if (!target->sink(target->data, data, size * count))
        return 0;
    target->delivered += static_cast<long long>(size * count);
    return size * count;
}

bool startsWithNoCase(const char *line, size_t size, const char *prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= size || (line[i] | 0x20) != (prefix[i] | 0x20))
            return false;
    }
    return true;
}

// The code of an http status line: "HTTP/", a version, blanks, then three
// digits that no further digit follows. -1 when the line holds none; curl
// itself takes such a line for a 200.
int statusCode(const char *line, size_t length)
{
    const char *const end = line + length;
    const char *c = line + 5;
    while (c < end && *c != ' ')
        ++c;
    while (c < end && *c == ' ')
        ++c;
    int code = 0;
    int digits = 0;
    for (; c < end && *c >= '0' && *c <= '9'; ++c) {
        // A fourth digit makes it no code at all, however many follow.
        if (++digits > 3)
            return -1;
        code = code * 10 + (*c - '0');
    }
    return digits == 3 ? code : -1;
}

// The reason phrase of a status line ("HTTP/1.1 404 Not Found"): protocol,
// space, three digits, space, phrase. HTTP/2 sends none.
std::string_view reasonPhrase(std::string_view line)
{
    std::string_view reason;
    if (const size_t code = line.find(' ');
        code != std::string_view::npos && line.size() > code + 5 && line[code + 4] == ' ')
        reason = line.substr(code + 5);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n'))
        reason.remove_suffix(1);
    return reason;
}

// A response that has sent none of the headers a resume needs yet.
CurlFetchResponse noResponse()
{
    CurlFetchResponse none{};
    none.status = -1;
    none.rangeFirst = -1;
    none.rangeTotal = -1;
    none.retryAfter = -1;
    return none;
}

// The value of a header line whose name (and colon) take nameLength
// characters, without the blanks around it and the line end.
std::string_view headerValue(std::string_view line, size_t nameLength)
{
    std::string_view value = line.substr(std::min(nameLength, line.size()));
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                              value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

// A validator is kept whole or not at all: a cut one would never match.
template <std::size_t N> void storeWhole(char (&into)[N], std::string_view value)
{
    if (value.size() < N)
        store(into, value.data(), value.size());
    else
        into[0] = '\0';
}

// Reads a run of digits at the front of text into value; false when there is
// none or it does not fit.
bool readNumber(std::string_view &text, long long &value)
{
    size_t digits = 0;
    long long number = 0;
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        if (number > (LLONG_MAX - 9) / 10)
            return false;
        number = number * 10 + (text[digits] - '0');
    }
    text.remove_prefix(digits);
    value = number;
    return digits > 0;
}

// "bytes FIRST-LAST/TOTAL", TOTAL possibly "*"; anything else leaves the
// range unknown.
void readContentRange(std::string_view value, CurlFetchResponse &response)
{
    response.rangeFirst = -1;
    response.rangeTotal = -1;
    if (!startsWithNoCase(value.data(), value.size(), "bytes "))
        return;
    value.remove_prefix(6);
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    long long first = 0;
    long long last = 0;
    if (!readNumber(value, first) || value.empty() || value.front() != '-')
        return;
    value.remove_prefix(1);
    if (!readNumber(value, last) || last < first || value.empty() || value.front() != '/')
        return;
    value.remove_prefix(1);
    long long total = -1;
    if (value != "*" && (!readNumber(value, total) || !value.empty() || total <= last))
        return;
    response.rangeFirst = first;
    response.rangeTotal = total;
}

// Retry-After as seconds, or as a date; -1 when it is neither.
long long retryAfterSeconds(std::string_view value)
{
    long long seconds = 0;
    std::string_view digits = value;
    if (readNumber(digits, seconds) && digits.empty())
        return seconds;
    char date[64];
    if (value.empty() || value.size() >= sizeof date)
        return -1;
    store(date, value.data(), value.size());
    const time_t when = curl_getdate(date, nullptr);
    if (when < 0)
        return -1;
    return std::max<long long>(0, static_cast<long long>(when - std::time(nullptr)));
}

// Every header line of every response, status lines included, so the last
// status line seen is the final response's, and so are the headers a resume
// needs, which each status line clears; ftp's replies come here too and
// never look like an http status line.
size_t watchHeaders(char *data, size_t size, size_t count, void *userdata)
{
    auto *target = static_cast<Target *>(userdata);
    const size_t length = size * count;
    const std::string_view line(data, length);
    CurlFetchResponse &response = target->report->response;
    if (line.substr(0, 5) == "HTTP/") {
        target->status = statusCode(data, length);
        target->location = false;
        const std::string_view reason = reasonPhrase(line);
        store(target->report->reason, reason.data(), reason.size());
        response = noResponse();
        response.status = target->status;
    } else if (startsWithNoCase(data, length, "location:")) {
        target->location = true;
    } else if (startsWithNoCase(data, length, "etag:")) {
        storeWhole(response.etag, headerValue(line, 5));
    } else if (startsWithNoCase(data, length, "last-modified:")) {
        storeWhole(response.lastModified, headerValue(line, 14));
    } else if (startsWithNoCase(data, length, "content-range:")) {
        readContentRange(headerValue(line, 14), response);
    } else if (startsWithNoCase(data, length, "retry-after:")) {
        response.retryAfter = retryAfterSeconds(headerValue(line, 12));
    }
    return length;
}

// Called by curl while it transfers and at least once a second while it
// waits; anything but 0 aborts the transfer. Reports the final response's
// body only, so the figures never go back when a redirect is followed.
int reportToSink(void *clientp, curl_off_t downloadTotal, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *target = static_cast<const Target *>(clientp);
    // curl says 0 for a total it does not know yet.
    const long long total = downloadTotal > 0 && !target->passedOver() ? downloadTotal : -1;
    return target->progress(target->data, target->delivered, total) ? 0 : 1;
}

// The certificate authorities the user names, the way the curl tool and
// OpenSSL take them: CURL_CA_BUNDLE is a bundle file that overrides the rest;
// otherwise SSL_CERT_FILE replaces the default bundle file and SSL_CERT_DIR
// the default folder, each on its own. An empty or unset variable keeps the
// default, so a server no known authority vouches for still fails.
bool useUsersAuthorities(CURL *h)
{
    const QByteArray bundle = qgetenv("CURL_CA_BUNDLE");
    if (!bundle.isEmpty())
        return curl_easy_setopt(h, CURLOPT_CAINFO, bundle.constData()) == CURLE_OK;
    bool ok = true;
    const QByteArray file = qgetenv("SSL_CERT_FILE");
    if (!file.isEmpty())
        ok = curl_easy_setopt(h, CURLOPT_CAINFO, file.constData()) == CURLE_OK;
    const QByteArray folder = qgetenv("SSL_CERT_DIR");
    if (!folder.isEmpty())
        ok = ok && curl_easy_setopt(h, CURLOPT_CAPATH, folder.constData()) == CURLE_OK;
    return ok;
}

int failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR:
        return kCurlFetchStatus;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_HTTP2:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2_STREAM:
        return kCurlFetchDropped;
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

bool fetch(const CurlFetchRequest &request, Target &target, long *status)
{
    char errorBuffer[CURL_ERROR_SIZE] = {};
    if (!curlReady())
        return failed(target.report, CURLE_FAILED_INIT, errorBuffer);
    CurlEasy curl(curl_easy_init());
    if (!curl)
        return failed(target.report, CURLE_FAILED_INIT, errorBuffer);
    CURL *h = curl.get();
    bool setUp = curl_easy_setopt(h, CURLOPT_URL, request.url) == CURLE_OK;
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
    setUp = setUp && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.stallSeconds) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeToSink) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEDATA, &target) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &watchHeaders) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_HEADERDATA, &target) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &reportToSink) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &target) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    setUp = setUp && useUsersAuthorities(h);
    // Kept until the transfer ends: curl reads the list while it sends.
    CurlList headers;
    if (request.rangeFrom > 0) {
        const std::string range = std::to_string(request.rangeFrom) + '-';
        setUp = setUp && curl_easy_setopt(h, CURLOPT_RANGE, range.c_str()) == CURLE_OK;
        if (request.ifRange && *request.ifRange) {
            const std::string ifRange = std::string("If-Range: ") + request.ifRange;
            headers.reset(curl_slist_append(nullptr, ifRange.c_str()));
            setUp = setUp && headers &&
                    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
        }
    }
    if (!setUp)
        return failed(target.report, CURLE_FAILED_INIT, errorBuffer);
    const CURLcode result = curl_easy_perform(h);
    // Also after a failure status, which the caller names.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, status);
    if (result != CURLE_OK)
        return failed(target.report, result, errorBuffer);
    // An http answer counts only with the code its own status line gives: a
    // line curl could not read, and took for a 200, is no success.
    const char *scheme = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme)
        return failed(target.report, CURLE_WEIRD_SERVER_REPLY, errorBuffer);
    if (startsWithNoCase(scheme, std::strlen(scheme), "http") && target.status != *status) {
        store(errorBuffer, "the server's status line holds no status code");
        return failed(target.report, CURLE_WEIRD_SERVER_REPLY, errorBuffer);
    }
    return true;
}

} // namespace

extern "C" Q_DECL_EXPORT bool vantrel_curl_fetch_4(const CurlFetchRequest *request,
                                                   CurlFetchSink sink, CurlFetchProgress progress,
                                                   void *sinkData, long *status,
                                                   CurlFetchReport *report)
{
    try {
        *status = 0;
        *report = CurlFetchReport{};
        report->response = noResponse();
        Target target{sink, progress, sinkData, report};
        return fetch(*request, target, status);
    } catch (...) {
        report->failure = kCurlFetchNetwork;
        store(report->text, "the transfer failed");
        return false;
    }
}

// The exported function must keep the shape clsDownload resolves it as.
static_assert(std::is_same_v<decltype(&vantrel_curl_fetch_4), CurlFetchFunction>);
