#include "clsDownload.h"

#include "RetryRules.h"
#include "VisibleText.h"
#include "atomicfile.h"
#include "curlfetch.h"
#include "libraryfolders.h"
#include "modulefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A server that sends nothing for a minute is given up. Shortened only by
// tests, through SetStallLimitForTests.
constexpr long kStallSeconds = 60;
std::atomic<long> stallSeconds{kStallSeconds};
// The length of a second of the waits between tries; shortened only by
// tests, through SetRetryWaitScaleForTests.
std::atomic<qint64> retrySecondMs{1000};

// A link someone planted in the folder is replaced by the item, never written
// through.
constexpr vbase::LinkAtTarget kLinks = vbase::LinkAtTarget::Replace;

// Stores kind and text in *reason when reason is not nullptr; returns false, so
// that a failing path can end with "return failBecause(...)".
bool failBecause(FailureReason *reason, FailureKind kind, QString text)
{
    if (reason)
        *reason = {kind, std::move(text)};
    return false;
}

// Who follows one transfer: the caller's progress function and cancel flag,
// and where the reason of a failure goes.
struct Watch
{
    const clsDownload::ProgressFunction &progress;
    const std::atomic<bool> *cancel;
    FailureReason *failure;

    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
    // False once the transfer is to stop.
    bool report(const TransferProgress &now) const
    {
        if (progress)
            progress(now);
        return !cancelled();
    }
    bool report(qint64 done, qint64 total) const { return report({done, total}); }
    bool fail(FailureKind kind, QString text) const
    {
        return failBecause(failure, kind, std::move(text));
    }
    bool failCancelled() const { return fail(FailureKind::Cancelled, QStringLiteral("cancelled")); }
    // The reason for a failure of target: a cancel, the source it copied from,
    // or the target itself.
    bool failFile(const vbase::AtomicFile &target) const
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
bool commitNonEmpty(vbase::AtomicFile &target, const Watch &watch, const QString &whatIsEmpty)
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
    vbase::AtomicFile out(saveFileName, kLinks);
    const auto step = [&](qint64 copied) { return watch.report(copied, total); };
    if (!out.open() || out.appendFile(source, step) < 0)
        return watch.failFile(out);
    return commitNonEmpty(out, watch, QStringLiteral("the file is empty"));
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
        const QStringList folders = vbase::ProgramLibraryFolders(vbase::ExecutableFolder());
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

// How one try of a download ended.
struct TryOutcome
{
    bool stored = false;    // the whole resource is in the file
    bool retryable = false; // a transient fault, worth another try
    FailureKind kind = FailureKind::None;
    QString text;
    qint64 retryAfter = -1; // what the server asked for, in seconds; -1: nothing
};

// One item's download over all its tries into one temporary file: what the
// download module hands its calls back to.
class Download
{
public:
    Download(CurlFetchFunction fetch, const QUrl &url, vbase::AtomicFile &out, const Watch &watch)
        : m_fetch(fetch), m_url(url.toEncoded()),
          m_http(url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                 url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0),
          m_out(out), m_watch(watch)
    {
    }

    // Tries until the resource is stored or a try fails for good; true when
    // it is stored, ready to be committed.
    bool run()
    {
        int tries = 0;
        int inRow = 0;
        qint64 furthest = 0;
        for (;;) {
            ++tries;
            const TryOutcome outcome = attempt();
            if (outcome.stored)
                return true;
            if (m_watch.cancelled() || outcome.kind == FailureKind::Cancelled)
                return m_watch.failCancelled();
            // A try that brought the file further starts the count again.
            if (m_out.size() > furthest) {
                furthest = m_out.size();
                inRow = 0;
            }
            if (!outcome.retryable || !m_arrived || inRow == kMaxRetries) {
                const QString text =
                    tries > 1 ? QStringLiteral("%1 (after %2 tries)").arg(outcome.text).arg(tries)
                              : outcome.text;
                return m_watch.fail(outcome.kind, text);
            }
            ++inRow;
            if (!waitToRetry(RetryWaitMs(inRow, outcome.retryAfter), inRow))
                return m_watch.failCancelled();
            // Resumed where the file ends when its first reply named a
            // validator; else all of it again.
            m_from = m_validator.isEmpty() ? 0 : m_out.size();
        }
    }

private:
    TryOutcome attempt()
    {
        m_judged = false;
        m_refusal.clear();
        m_sent = m_from > 0 ? m_validator : QByteArray();
        CurlFetchRequest request{m_url.constData(), m_from, m_sent.constData(),
                                 stallSeconds.load()};
        long status = 0;
        m_report = CurlFetchReport{};
        const bool fetched =
            m_fetch(&request, &Download::receive, &Download::progressed, this, &status, &m_report);
        // A reply without a body is judged all the same.
        if (fetched && !m_judged)
            judge();
        const CurlFetchResponse &response = m_report.response;
        TryOutcome outcome;
        outcome.retryAfter = response.retryAfter;
        const auto failed = [&](FailureKind kind, QString text, bool retryable = false) {
            outcome.kind = kind;
            outcome.text = std::move(text);
            outcome.retryable = retryable;
            return outcome;
        };
        if (!m_refusal.isEmpty())
            return failed(FailureKind::Network, m_refusal);
        if (m_watch.cancelled())
            return failed(FailureKind::Cancelled, QStringLiteral("cancelled"));
        if (!fetched) {
            switch (m_report.failure) {
            case kCurlFetchAborted:
                // Stopped from this side: by a write that failed.
                if (!m_out.errorString().isEmpty())
                    return failed(m_out.sourceFailed() ? FailureKind::Source : FailureKind::Target,
                                  m_out.errorString());
                break;
            case kCurlFetchStatus:
                return failed(FailureKind::Http, httpStatusText(status, m_report.reason),
                              status >= 500 && status <= 599);
            case kCurlFetchCertificate:
                return failed(FailureKind::Certificate, oneLine(QString::fromUtf8(m_report.text)));
            case kCurlFetchDropped:
                return failed(FailureKind::Network, oneLine(QString::fromUtf8(m_report.text)),
                              true);
            default:
                break;
            }
            return failed(FailureKind::Network, oneLine(QString::fromUtf8(m_report.text)));
        }
        // Failure statuses are refused by the fetch; this also refuses a
        // final 1xx or 3xx answer, which carries no resource.
        if (m_http && (status < 200 || status > 299))
            return failed(FailureKind::Http, httpStatusText(status, m_report.reason));
        // A part that ends before the resource does is resumed as a
        // connection that broke off is.
        if (m_total >= 0 && m_out.size() < m_total)
            return failed(FailureKind::Network,
                          QStringLiteral("the server sent only part of the file"), true);
        if (m_total >= 0 && m_out.size() > m_total)
            return failed(FailureKind::Network,
                          QStringLiteral("the server sent more than the file holds"));
        outcome.stored = true;
        return outcome;
    }

    // Decides, before the reply's first byte is stored, what the reply is to
    // the file; false when it cannot be part of it.
    bool judge()
    {
        m_judged = true;
        const CurlFetchResponse &response = m_report.response;
        const QByteArray etag(response.etag);
        const ReplyVerdict verdict = JudgeReply(m_from, response.status, response.rangeFirst,
                                                response.rangeTotal, etag, m_sent, m_total);
        if (verdict.fit == ReplyFit::Refused) {
            m_refusal = verdict.why;
            return false;
        }
        m_base = verdict.fit == ReplyFit::Continues ? m_from : 0;
        if (m_base == 0) {
            // The reply is the resource from its first byte: the file is
            // bound to it.
            if (m_out.size() > 0) {
                if (!m_out.startOver())
                    return false;
                ++m_startsOver;
            }
            const bool success = response.status >= 200 && response.status <= 299;
            m_validator =
                success ? RangeValidator(etag, QByteArray(response.lastModified)) : QByteArray();
            m_total = response.status == 206 ? response.rangeTotal : -1;
        } else if (response.rangeTotal >= 0) {
            m_total = response.rangeTotal;
        }
        return true;
    }

    // Waits msecs before retry number retry, telling the progress function
    // so; false when the transfer is cancelled meanwhile.
    bool waitToRetry(qint64 msecs, int retry)
    {
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(msecs * retrySecondMs.load() / 1000);
        // Short steps: a cancel ends the wait at once.
        constexpr auto kStep = std::chrono::milliseconds(50);
        for (;;) {
            if (!m_watch.report({m_out.size(), m_total, retry, m_startsOver}))
                return false;
            const auto left = end - std::chrono::steady_clock::now();
            if (left <= decltype(left)::zero())
                return true;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kStep));
        }
    }

    static bool receive(void *download, const char *data, size_t size)
    {
        try {
            auto *self = static_cast<Download *>(download);
            if (!self->m_judged && !self->judge())
                return false;
            self->m_arrived = true;
            return self->m_out.write(data, static_cast<qint64>(size));
        } catch (...) {
            return false;
        }
    }

    static bool progressed(void *download, long long done, long long total)
    {
        try {
            auto *self = static_cast<Download *>(download);
            // Until the reply is judged, the figures stay where the file is.
            if (!self->m_judged)
                return self->m_watch.report(
                    {self->m_out.size(), self->m_total, 0, self->m_startsOver});
            if (self->m_total < 0 && total > 0)
                self->m_total = self->m_base + total;
            return self->m_watch.report(
                {self->m_base + done, self->m_total, 0, self->m_startsOver});
        } catch (...) {
            return false;
        }
    }

    const CurlFetchFunction m_fetch;
    const QByteArray m_url;
    const bool m_http;
    vbase::AtomicFile &m_out;
    const Watch &m_watch;
    // What the file is bound to: the validator of the reply it began with
    // (empty: none, so it cannot be resumed), and the resource's length once
    // a reply said it.
    QByteArray m_validator;
    qint64 m_total = -1;
    int m_startsOver = 0;
    // Some byte of the resource came in some try.
    bool m_arrived = false;
    // The try under way: the file's bytes its request builds on, the
    // validator sent with it, where its reply begins in the file, and why
    // the reply cannot be part of the file.
    qint64 m_from = 0;
    QByteArray m_sent;
    bool m_judged = false;
    qint64 m_base = 0;
    QString m_refusal;
    CurlFetchReport m_report{};
};

bool fetchUrl(const QUrl &url, const QString &saveFileName, const Watch &watch)
{
    if (!watch.report(0, -1))
        return watch.failCancelled();
    const CurlModule &module = curlModule();
    if (!module.fetch)
        return watch.fail(FailureKind::Module, module.error);
    vbase::AtomicFile out(saveFileName, kLinks);
    if (!out.open())
        return watch.failFile(out);
    if (!Download(module.fetch, url, out, watch).run())
        return false;
    return commitNonEmpty(out, watch, QStringLiteral("the server sent nothing"));
}

bool unusableSource(const Watch &watch, const QString &why)
{
    return watch.fail(FailureKind::Source, why);
}

} // namespace

bool clsDownload::Get_File(const QString &sURLFileName, const QString &sSaveFileName)
{
    return Fetch(sURLFileName, sSaveFileName).ok();
}

ItemResult clsDownload::Fetch(const QString &sURLFileName, const QString &sSaveFileName)
{
    FailureReason failure;
    if (fetchInto(sURLFileName, sSaveFileName, &failure))
        return {};
    // A failure always has a kind: a result of kind None would read as stored.
    if (!failure.failed())
        failure.kind = FailureKind::Source;
    return failure;
}

bool clsDownload::fetchInto(const QString &sURLFileName, const QString &sSaveFileName,
                            FailureReason *failure) const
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

void SetRetryWaitScaleForTests(qint64 msecs)
{
    retrySecondMs = msecs > 0 ? msecs : 1000;
}
