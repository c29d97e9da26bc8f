#include "clsDownload.h"

#include "curlfetch.h"
#include "platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

#include <atomic>

namespace {

// A server that sends nothing for a minute is given up. Shortened only by
// tests, through SetStallLimitForTests.
constexpr long kStallSeconds = 60;
std::atomic<long> stallSeconds{kStallSeconds};

// A link someone planted in the folder is replaced by the item, never written
// through.
constexpr tk::LinkAtTarget kLinks = tk::LinkAtTarget::Replace;

// A copy or download stores nothing unless it delivered at least one byte: no
// picture or archive is empty, and an empty answer must not replace an earlier
// file.
bool commitNonEmpty(tk::AtomicFile &target)
{
    return target.size() > 0 && target.commit();
}

bool copyLocalFile(const QString &source, const QString &saveFileName)
{
    if (source.isEmpty())
        return false;
    tk::AtomicFile out(saveFileName, kLinks);
    return out.open() && out.appendFile(source) >= 0 && commitNonEmpty(out);
}

bool writeToTarget(void *target, const char *data, size_t size)
{
    try {
        return static_cast<tk::AtomicFile *>(target)->write(data, static_cast<qint64>(size));
    } catch (...) {
        return false;
    }
}

const char moduleAnchor = 0;

// The download module, which lies beside the executable or library that holds
// this code, loaded on the first call; nullptr when it cannot be loaded.
CurlFetchFunction curlFetch()
{
    static const CurlFetchFunction function = [] {
        const QString folder = QFileInfo(tk::ModuleFileOf(&moduleAnchor)).absolutePath();
        // Never unloaded: libcurl's state lives until the process ends.
        QLibrary module(folder + QStringLiteral("/vantrel_curlfetch"));
        return reinterpret_cast<CurlFetchFunction>(module.resolve(kCurlFetchSymbol));
    }();
    return function;
}

bool fetchUrl(const QUrl &url, const QString &saveFileName)
{
    const CurlFetchFunction fetch = curlFetch();
    if (!fetch)
        return false;
    tk::AtomicFile out(saveFileName, kLinks);
    if (!out.open())
        return false;
    long status = 0;
    if (!fetch(url.toEncoded().constData(), &writeToTarget, &out, stallSeconds.load(), &status))
        return false;

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Failure statuses are refused by the fetch; this also refuses a final
        // 1xx or 3xx answer, which carries no resource.
        if (status < 200 || status > 299)
            return false;
    }
    return commitNonEmpty(out);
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

void SetStallLimitForTests(long seconds)
{
    stallSeconds = seconds > 0 ? seconds : kStallSeconds;
}
