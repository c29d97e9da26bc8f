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
    // A file that reports no size copies with an unknown total.
    const qint64 reported = QFileInfo(source).size();
    const qint64 total = reported > 0 ? reported : -1;
    if (!watch.report(0, total))
        return false;
    tk::AtomicFile out(saveFileName, kLinks);
    const auto step = [&](qint64 copied) { return watch.report(copied, total); };
    return out.open() && out.appendFile(source, step) >= 0 && commitNonEmpty(out, watch);
}

// What the download module hands its calls back to.
struct FetchTarget
{
    tk::AtomicFile &out;
    const Watch &watch;
};

bool writeToTarget(void *target, const char *data, size_t size)
{
    try {
        return static_cast<FetchTarget *>(target)->out.write(data, static_cast<qint64>(size));
    } catch (...) {
        return false;
    }
}

bool reportFetch(void *target, long long done, long long total)
{
    try {
        return static_cast<FetchTarget *>(target)->watch.report(done, total);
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

bool fetchUrl(const QUrl &url, const QString &saveFileName, const Watch &watch)
{
    if (!watch.report(0, -1))
        return false;
    const CurlFetchFunction fetch = curlFetch();
    if (!fetch)
        return false;
    tk::AtomicFile out(saveFileName, kLinks);
    if (!out.open())
        return false;
    FetchTarget target{out, watch};
    long status = 0;
    if (!fetch(url.toEncoded().constData(), &writeToTarget, &reportFetch, &target,
               stallSeconds.load(), &status))
        return false;

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Failure statuses are refused by the fetch; this also refuses a final
        // 1xx or 3xx answer, which carries no resource.
        if (status < 200 || status > 299)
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

void SetStallLimitForTests(long seconds)
{
    stallSeconds = seconds > 0 ? seconds : kStallSeconds;
}
