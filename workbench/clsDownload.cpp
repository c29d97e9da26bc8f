#include "clsDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

struct CurlEasyDeleter
{
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

constexpr qint64 kCopyChunk = 64 * 1024;
constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than one byte per second for a minute is given up;
// there is no limit on the length of a transfer that makes progress.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;

// Opens the temporary file beside the target; false when the target cannot be
// written at all (missing folder, a folder of that name, an empty name).
bool openTarget(QSaveFile &target)
{
    if (target.fileName().isEmpty() || QFileInfo(target.fileName()).isDir())
        return false;
    return target.open(QIODevice::WriteOnly);
}

bool copyLocalFile(const QString &source, const QString &saveFileName)
{
    // A folder cannot be copied as a file.
    if (source.isEmpty() || QFileInfo(source).isDir())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(saveFileName);
    if (!openTarget(out))
        return false;

    QByteArray chunk;
    while (!in.atEnd()) {
        chunk = in.read(kCopyChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(chunk) != chunk.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError)
        return false;
    return out.commit();
}

size_t writeToTarget(char *data, size_t size, size_t count, void *userdata)
{
    // Returning less than was handed over makes curl abort the transfer.
    try {
        auto *out = static_cast<QSaveFile *>(userdata);
        const qint64 length = static_cast<qint64>(size * count);
        return out->write(data, length) == length ? size * count : 0;
    } catch (...) {
        return 0;
    }
}

bool fetchUrl(const QUrl &url, const QString &saveFileName)
{
    QSaveFile out(saveFileName);
    if (!openTarget(out))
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
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeToTarget) == CURLE_OK;
    setUp = setUp && curl_easy_setopt(h, CURLOPT_WRITEDATA, &out) == CURLE_OK;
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
    return out.commit();
}

} // namespace

bool clsDownload::Get_File(const QString &sURLFileName, const QString &sSaveFileName)
{
    try {
        if (sURLFileName.isEmpty() || sSaveFileName.isEmpty())
            return false;

        if (QDir::isAbsolutePath(sURLFileName))
            return copyLocalFile(sURLFileName, sSaveFileName);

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
            return copyLocalFile(local, sSaveFileName);
        }
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("ftp")) {
            if (url.host().isEmpty())
                return false;
            return fetchUrl(url, sSaveFileName);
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
