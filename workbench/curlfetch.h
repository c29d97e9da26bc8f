#pragma once

// The boundary between clsDownload and the module vantrel_curlfetch, which
// holds everything that touches libcurl. clsDownload loads the module when the
// first download starts, so a session without downloads never maps libcurl
// and its TLS libraries.

#include <cstddef>

extern "C" {

// Stores size bytes of the body; false aborts the transfer. Must not throw.
using CurlFetchSink = bool (*)(void *sink, const char *data, std::size_t size);

// Fetches url (http, https or ftp; redirects only to http and https) into
// sink. A transfer that receives no byte for stallSeconds is given up. True
// when the transfer ran to its end with no failure status; status then holds
// the final response code (0 for ftp). Sets up libcurl's global state on the
// first call (thread-safe) and frees it at exit. Never throws.
using CurlFetchFunction = bool (*)(const char *url, CurlFetchSink sink, void *sinkData,
                                   long stallSeconds, long *status);
}

// The name under which the module exports its CurlFetchFunction.
inline constexpr char kCurlFetchSymbol[] = "vantrel_curl_fetch";
