#include "clsDownload.h"

#include "VisibleText.h"
#include "curlfetch.h"
#include "libraryfolders.h"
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

// Who follows one transfer: the caller's progress function and cancel flag,
// and where the reason of a failure goes.
struct Watch
{
    const clsDownload::ProgressFunction &progress;
    const std::atomic<bool> *cancel;
    FailureReason *failure;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    // False once the transfer is to stop.
    bool report(qint64 done, qint64 total) const
    {
        if (progress)
            progress({done, total});
        return !cancelled();
    }
    bool fail(FailureKind kind, QString text) const
    {
        return failBecause(failure, kind, std::move(text));
    }
    bool failCancelled() const { return fail(FailureKind::Cancelled, QStringLiteral("cancelled")); }
    // The reason for a failure of target: a cancel, the source it copied from,
    // or the target itself.
    bool failFile(const tk::AtomicFile &target) const
    {
        if (cancelled())
            return failCancelled();
        return fail(target.sourceFailed() ? FailureKind::Source : FailureKind::Target,
                    target.errorString());
    }
};

// Outside text that becomes part of a reason: one line, of reasonable length,
// that shows as what it says (without format characters, composed).
QString oneLine(const QString &text)
{
    constexpr qsizetype kLongest = 200;
    QString line = text.left(kLongest);
    for (QChar &ch : line) {
        const QChar::Category category = ch.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            ch = u' ';
    }
    return VisibleText(line).trimmed();
}

// A copy or download stores nothing unless it delivered at least one byte: no
// picture or archive is empty, and an empty answer must not replace an earlier
// file. A transfer cancelled at its very end is not stored either.
bool commitNonEmpty(tk::AtomicFile &target, const Watch &watch, const QString &whatIsEmpty)
{
    if (watch.cancelled())
        return watch.failCancelled();
    if (target.size() == 0)
        return watch.fail(FailureKind::Source, whatIsEmpty);
    return target.commit() || watch.failFile(target);
}

bool copyLocalFile(const QString &source, const QString &saveFileName, const Watch &watch)
{
    if (source.isEmpty())
        return watch.fail(FailureKind::Source, QStringLiteral("no source"));
    // A file that reports no size copies with an unknown total.
    const qint64 reported = QFileInfo(source).size();
    const qint64 total = reported > 0 ? reported : -1;
    if (!watch.report(0, total))
        return watch.failCancelled();
    tk::AtomicFile out(saveFileName, kLinks);
    const auto step = [&](qint64 copied) { return watch.report(copied, total); };
    if (!out.open() || out.appendFile(source, step) < 0)
        return watch.failFile(out);
    return commitNonEmpty(out, watch, QStringLiteral("the file is empty"));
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

// The download module's function, or why there is none.
struct CurlModule
{
    CurlFetchFunction fetch = nullptr;
    QString error;
};

// The download module, loaded on the first call from the first folder that
// holds a loadable one. When none does, that is said once on the standard
// error, with every place looked in.
const CurlModule &curlModule()
{
    static const CurlModule module = [] {
        QStringList reasons;
        // Where the program's libraries are: the running executable's folder
        // as the system reports it, then an installed copy's library folder.
        // Never a folder relative to the current one, where anyone may have
        // left a library of that name.
        const QStringList folders = tk::ProgramLibraryFolders(tk::ExecutableFolder());
        if (folders.isEmpty())
            reasons << QStringLiteral("the program's own folder is not known");
        for (const QString &folder : folders) {
            // Never unloaded: libcurl's state lives until the process ends.
            QLibrary library(folder + QStringLiteral("/vantrel_curlfetch"));
            if (!library.load()) {
                reasons << library.errorString();
                continue;
            }
            CurlModule found;
            found.fetch = reinterpret_cast<CurlFetchFunction>(library.resolve(kCurlFetchSymbol));
            if (found.fetch)
                return found;
            reasons << QStringLiteral("%1 has no %2")
                           .arg(library.fileName(), QLatin1String(kCurlFetchSymbol));
        }
        CurlModule none;
        none.error = QStringLiteral("the download module cannot be loaded: ") +
                     reasons.join(QLatin1String("; "));
        qWarning("Vantrel: no downloads: %s", qPrintable(none.error));
        return none;
    }();
    return module;
}

// The standard reason phrases, for a status line that brought none (HTTP/2
// sends none).
constexpr struct
{
    long status;
    const char *phrase;
} kReasonPhrases[] = {
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {507, "Insufficient Storage"},
    {511, "Network Authentication Required"},
};

// "HTTP 404 Not Found": the status with the server's own phrase, else the
// standard one, else the bare number.
QString httpStatusText(long status, const char *serverPhrase)
{
    QString phrase = oneLine(QString::fromLatin1(serverPhrase));
    if (phrase.isEmpty()) {
        for (const auto &known : kReasonPhrases) {
            if (known.status == status)
                phrase = QLatin1String(known.phrase);
        }
    }
    const QString code = QStringLiteral("HTTP ") + QString::number(status);
    return phrase.isEmpty() ? code : code + u' ' + phrase;
}

bool fetchUrl(const QUrl &url, const QString &saveFileName, const Watch &watch)
{
    if (!watch.report(0, -1))
        return watch.failCancelled();
    const CurlModule &module = curlModule();
    if (!module.fetch)
        return watch.fail(FailureKind::Module, module.error);
    tk::AtomicFile out(saveFileName, kLinks);
    if (!out.open())
        return watch.failFile(out);
    FetchTarget target{out, watch};
    long status = 0;
    CurlFetchReport report{};
    const bool fetched = module.fetch(url.toEncoded().constData(), &writeToTarget, &reportFetch,
                                      &target, stallSeconds.load(), &status, &report);
    if (!fetched) {
        switch (report.failure) {
        case kCurlFetchAborted:
            // Stopped from this side: by a cancel or by a write that failed.
            if (watch.cancelled() || !out.errorString().isEmpty())
                return watch.failFile(out);
            break;
        case kCurlFetchStatus:
            return watch.fail(FailureKind::Http, httpStatusText(status, report.reason));
        case kCurlFetchCertificate:
            return watch.fail(FailureKind::Certificate, oneLine(QString::fromUtf8(report.text)));
        default:
            break;
        }
        return watch.fail(FailureKind::Network, oneLine(QString::fromUtf8(report.text)));
    }

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Failure statuses are refused by the fetch; this also refuses a final
        // 1xx or 3xx answer, which carries no resource.
        if (status < 200 || status > 299)
            return watch.fail(FailureKind::Http, httpStatusText(status, report.reason));
    }
    return commitNonEmpty(out, watch, QStringLiteral("the server sent nothing"));
}

bool unusableSource(const Watch &watch, const QString &why)
{
    return watch.fail(FailureKind::Source, why);
}

} // namespace

bool clsDownload::Get_File(const QString &sURLFileName, const QString &sSaveFileName,
                           FailureReason *failure)
{
    try {
        const Watch watch{m_progress, m_cancel, failure};
        if (sURLFileName.isEmpty())
            return unusableSource(watch, QStringLiteral("no source"));
        if (sSaveFileName.isEmpty())
            return watch.fail(FailureKind::Target, QStringLiteral("no file name"));

        if (QDir::isAbsolutePath(sURLFileName))
            return copyLocalFile(sURLFileName, sSaveFileName, watch);

        // Read the way a browser reads a typed address: a stray space is
        // encoded, not refused.
        const QUrl url(sURLFileName, QUrl::TolerantMode);
        if (!url.isValid())
            return unusableSource(watch, QStringLiteral("not an address"));
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("file")) {
            QUrl fileUrl = url;
            if (fileUrl.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
                fileUrl.setHost(QString());
#ifndef Q_OS_WIN
            // Only Windows reaches another machine's files through a file: URL;
            // elsewhere the host would silently turn into a local folder name.
            if (!fileUrl.host().isEmpty())
                return unusableSource(watch, QStringLiteral("a file on another machine"));
#endif
            const QString local = fileUrl.toLocalFile();
            if (!QDir::isAbsolutePath(local))
                return unusableSource(watch, QStringLiteral("not an address"));
            return copyLocalFile(local, sSaveFileName, watch);
        }
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("ftp")) {
            if (url.host().isEmpty())
                return unusableSource(watch, QStringLiteral("an address without a host"));
            return fetchUrl(url, sSaveFileName, watch);
        }
        if (scheme.isEmpty())
            return unusableSource(watch, QStringLiteral("not an address"));
        return unusableSource(watch, QStringLiteral("an address of an unsupported kind"));
    } catch (...) {
        return failBecause(failure, FailureKind::Source, QStringLiteral("an unexpected failure"));
    }
}

void SetStallLimitForTests(long seconds)
{
    stallSeconds = seconds > 0 ? seconds : kStallSeconds;
}
