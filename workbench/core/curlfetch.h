#pragma once

// The boundary between clsDownload and the module vantrel_curlfetch, which
// holds everything that touches libcurl. clsDownload loads the module when the
// first download starts, so a session without downloads never maps libcurl
// and its TLS libraries.

#include <cstddef>

extern "C" {

// Stores size bytes of the body; false aborts the transfer. Must not throw.
using CurlFetchSink = bool (*)(void *sink, const char *data, std::size_t size);

// Told the body bytes received so far and the total (-1 while unknown), of
// the final response only (a redirect's own body never counts), after
// every piece received and at least once a second while the transfer waits;
// false aborts the transfer. Must not throw.
using CurlFetchProgress = bool (*)(void *sink, long long done, long long total);

// Why a fetch returned false.
enum CurlFetchFailure : int
{
    kCurlFetchOk = 0,      // it did not fail
    kCurlFetchAborted,     // the sink or the progress function stopped it
    kCurlFetchStatus,      // the server answered with a failure status
    kCurlFetchCertificate, // the server's certificate could not be verified
    kCurlFetchDropped,     // the connection failed or broke off (refused, reset,
                           // closed early, stalled, a name that did not resolve)
    kCurlFetchNetwork,     // any other fault of the connection or the transfer
};

// What one fetch asks for besides the address.
struct CurlFetchRequest
{
    const char *url;
    // Greater than 0: only the bytes from this offset on are asked for
    // (http: "Range: bytes=N-"); 0: the whole resource.
    long long rangeFrom;
    // With rangeFrom: the validator the range holds for ("If-Range"), so that
    // a server whose resource changed sends all of it; null or empty: none.
    const char *ifRange;
    // A transfer that receives no byte for this many seconds is given up.
    long stallSeconds;
};

// The headers of the final response that a resumed transfer needs. They are
// in place before the sink gets the response's first body byte. Texts are
// NUL-terminated and empty when the header is missing or too long to keep.
struct CurlFetchResponse
{
    int status;            // the code of its status line; -1 when it held none or none came
    char etag[256];        // ETag as sent, quotes (and a weak mark) included
    char lastModified[64]; // Last-Modified as sent
    long long rangeFirst;  // Content-Range: the first byte sent; -1 when none
    long long rangeTotal;  // Content-Range: the whole resource's length; -1 when none or unknown
    long long retryAfter;  // Retry-After in seconds from now; -1 when none
};

// What a fetch tells besides its result, as plain data that can cross the
// module's edge. The texts are NUL-terminated and cut to their arrays.
struct CurlFetchReport
{
    int failure;      // a CurlFetchFailure
    char reason[128]; // the final status line's reason phrase ("Not Found"); empty when none came
    char text[256];   // libcurl's own words for the failure; empty when it did not fail
    CurlFetchResponse response;
};

// Fetches request->url (http, https or ftp; redirects only to http and https)
// into sink, reporting to progress with the same sinkData. True when the
// transfer ran to its end with no failure status; status then holds the
// final response code (0 for ftp), also when a failure status ended it.
// report is filled in either way, its response part as the headers arrive.
// Certificates are checked against the system's authorities, or those that
// CURL_CA_BUNDLE, SSL_CERT_FILE and SSL_CERT_DIR name, as the curl tool
// takes them. Sets up libcurl's global state on the first call (thread-safe)
// and frees it at exit. Never throws.
using CurlFetchFunction = bool (*)(const CurlFetchRequest *request, CurlFetchSink sink,
                                   CurlFetchProgress progress, void *sinkData, long *status,
                                   CurlFetchReport *report);
}

// The name under which the module exports its CurlFetchFunction; it changes
// with the function's shape, so a module of another build is never called.
inline constexpr char kCurlFetchSymbol[] = "vantrel_curl_fetch_4";
