#include "clsDownload.h"

#include "platform.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlEasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than one byte per second for a minute is given up;
// there is no limit on the length of a transfer that makes progress.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;
// curl's default of 16 KiB costs a system call per 16 KiB on a fast link.
constexpr long kReceiveBuffer = 1024 * 1024;

// A link someone planted in the folder is replaced by the item, never written
// through.
constexpr tk::LinkAtTarget kLinks = tk::LinkAtTarget::Replace;

// Who follows one transfer: the caller's progress function and cancel flag.
struct Watch
{
    const clsDownload::ProgressFunction &progress;
    const std::atomic<bool> *cancel;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    // False once the transfer is to stop.
    bool report(qint64 done, qint64 total) const
    {
        if (progress)
            progress({done, total});
        return !cancelled();
    }
};

// A copy or download stores nothing unless it delivered at least one byte: no
// picture or archive is empty, and an empty answer must not replace an earlier
// file. A transfer cancelled at its very end is not stored either.
bool commitNonEmpty(tk::AtomicFile &target, const Watch &watch)
{
    return target.size() > 0 && !watch.cancelled() && target.commit();
}

bool copyLocalFile(const QString &source, const QString &saveFileName, const Watch &watch)
{
    if (source.isEmpty())
        return false;
    // Files that report no size (/proc) copy with an unknown total.
    const qint64 reported = QFileInfo(source).size();
    const qint64 total = reported > 0 ? reported : -1;
    if (!watch.report(0, total))
        return false;
    tk::AtomicFile out(saveFileName, kLinks);
    const auto step = [&](qint64 copied) { return watch.report(copied, total); };
    return out.open() && out.appendFile(source, step) >= 0 && commitNonEmpty(out, watch);
}

size_t writeToTarget(char *data, size_t size, size_t count, void *userdata)
{
    // Returning less than was handed over makes curl abort the transfer.
    try {
        auto *out = static_cast<tk::AtomicFile *>(userdata);
        return out->write(data, static_cast<qint64>(size * count)) ? size * count : 0;
    } catch (...) {
        return 0;
    }
}

// Called by curl while it transfers and at least once a second while it
// waits; anything but 0 aborts the transfer.
int reportTransfer(void *clientp, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t,
                   curl_off_t)
{
    try {
        const auto *watch = static_cast<const Watch *>(clientp);
        // curl says 0 for a total it does not know yet.
        return watch->report(downloaded, downloadTotal > 0 ? downloadTotal : -1) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

bool fetchUrl(const QUrl &url, const QString &saveFileName, const Watch &watch)
{
    if (!watch.report(0, -1))
        return false;
    tk::AtomicFile out(saveFileName, kLinks);
    if (!out.open())
        return false;

    CurlEasy curl(curl_easy_init());
    if (!curl)
        return false;
    const QByteArray address = url.toEncoded();
    CURL *h = curl.get();
    bool setUp = curl_easy_setopt(h, CURLOPT_URL, address.constData()) == CURLE_OK;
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
    setUp = setUp && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeToTarget) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEDATA, &out) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &reportTransfer) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_XFERINFODATA, &watch) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    if (!setUp)
        return false;

    if (curl_easy_perform(h) != CURLE_OK)
        return false;

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Failure statuses are refused above; this also refuses a final 1xx or
        // 3xx answer, which carries no resource.
        long status = 0;
        if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
            status > 299)
            return false;
    }
    return commitNonEmpty(out, watch);
}

} // namespace

bool clsDownload::Get_File(const QString &sURLFileName, const QString &sSaveFileName)
{
    try {
        if (sURLFileName.isEmpty() || sSaveFileName.isEmpty())
            return false;
        const Watch watch{m_progress, m_cancel};

        if (QDir::isAbsolutePath(sURLFileName))
            return copyLocalFile(sURLFileName, sSaveFileName, watch);

        // Read the way a browser reads a typed address: a stray space is
        // encoded, not refused.
        const QUrl url(sURLFileName, QUrl::TolerantMode);
        if (!url.isValid())
            return false;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("file")) {
            QUrl fileUrl = url;
            if (fileUrl.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
                fileUrl.setHost(QString());
#ifndef Q_OS_WIN
            // Only Windows reaches another machine's files through a file: URL;
            // elsewhere the host would silently turn into a local folder name.
            if (!fileUrl.host().isEmpty())
                return false;
#endif
            const QString local = fileUrl.toLocalFile();
            if (!QDir::isAbsolutePath(local))
                return false;
            return copyLocalFile(local, sSaveFileName, watch);
        }
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("ftp")) {
            if (url.host().isEmpty())
                return false;
            return fetchUrl(url, sSaveFileName, watch);
        }
        return false;
    } catch (...) {
        return false;
    }
}

CurlGlobal::CurlGlobal()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlGlobal::~CurlGlobal()
{
    curl_global_cleanup();
}
