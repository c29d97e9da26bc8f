// Get_File against a server whose replies the input makes: a chain of up to
// four replies, /r/0 to /r/3, each with its status line, its Content-Length
// exact, short, long, malformed, repeated or missing, or chunked (rightly or
// not), a Location onward, an interim 100 before it, or bytes as they come.
// A reply that breaks off after some of its body makes the download try
// again, with the same chain of replies.
// Promises: a failure leaves the earlier file as it was and the folder
// without anything new; only a final 2xx is stored, never empty; a body
// shorter than its stated length, or a chunked body cut short, is never
// stored; a plain, whole 2xx reply is stored exactly; the progress reports
// go back only where the download says it starts over, and from its last
// start over they never count more than was stored and give no total but
// the stored reply's.

#include "clsDownload.h"
#include "fuzzcheck.h"
#include "testhttpserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

const QByteArray kEarlier = "an earlier, good download";

// What the checks need to know of one reply besides its bytes.
struct Reply
{
    QByteArray bytes;
    bool raw = false;
    int status = 0;
    // The body as sent and as a client that honours the framing takes it.
    QByteArray body;
    bool cutShort = false;      // the framing promises more than was sent
    bool plainAndWhole = false; // nothing odd: a client must store body
};

constexpr std::array kStatuses{200, 201, 202, 203, 204, 205, 206, 226, 299, 300,
                               301, 302, 303, 304, 305, 307, 308, 399, 400, 404,
                               410, 500, 503, 199, 600, 999, 100, 101, 0};

QByteArray bytesOf(fuzz::Input &in, size_t scale)
{
    const size_t length = in.byte() * scale;
    QByteArray bytes;
    for (size_t i = 0; i < length && !in.empty(); ++i)
        bytes.append(char(in.byte()));
    return bytes;
}

Reply makeReply(fuzz::Input &in, int index, quint16 port)
{
    Reply reply;
    const uint8_t mode = in.byte();
    if (mode % 8 == 7) {
        reply.raw = true;
        reply.bytes = bytesOf(in, 4);
        return reply;
    }
    reply.status = kStatuses[in.byte() % kStatuses.size()];
    const uint8_t form = in.byte();
    const char *const eol = (form & 1) ? "\n" : "\r\n";
    const QByteArray version = (form & 2) ? "HTTP/1.0" : "HTTP/1.1";
    const bool interim = form & 4;
    const uint8_t locationKind = (form >> 3) % 6;
    reply.body = bytesOf(in, 1 + (mode >> 4));

    QByteArray head = version + ' ' + QByteArray::number(reply.status) + " X" + eol;
    const QByteArray next = "/r/" + QByteArray::number(index + 1);
    switch (locationKind) {
    case 1:
        head += "Location: " + next + eol;
        break;
    case 2:
        head += "Location: http://127.0.0.1:" + QByteArray::number(port) + next + eol;
        break;
    case 3:
        head += "Location: file:///etc/hostname" + QByteArray(eol);
        break;
    case 4:
        head += "Location: /r/0" + QByteArray(eol);
        break;
    default:
        break;
    }

    const uint8_t framing = in.byte();
    const qsizetype sent = reply.body.size();
    QByteArray body = reply.body;
    bool clean = locationKind == 0 && !(form & 1);
    switch (framing % 9) {
    case 0: // exact
        head += "Content-Length: " + QByteArray::number(sent) + eol;
        break;
    case 1: // promises more than it sends
        head += "Content-Length: " + QByteArray::number(sent + 1 + framing / 9) + eol;
        reply.cutShort = true;
        clean = false;
        break;
    case 2: { // sends more than it promises: the rest is no part of the body
        const qsizetype promised = std::max<qsizetype>(0, sent - 1 - framing / 9);
        head += "Content-Length: " + QByteArray::number(promised) + eol;
        reply.body = reply.body.left(promised);
        clean = false;
        break;
    }
    case 3: { // malformed
        static const char *const kMalformed[] = {
            "abc", "-1", "+5", " 12x", "0x10", "1e3", "", "99999999999999999999999", "5, 6"};
        head += "Content-Length: " + QByteArray(kMalformed[framing / 9 % 9]) + eol;
        clean = false;
        break;
    }
    case 4: // the same length twice
        head += "Content-Length: " + QByteArray::number(sent) + eol +
                "Content-Length: " + QByteArray::number(sent) + eol;
        clean = false;
        break;
    case 5: // two lengths that disagree
        head += "Content-Length: " + QByteArray::number(sent) + eol +
                "Content-Length: " + QByteArray::number(sent + 3) + eol;
        clean = false;
        break;
    case 6: // no length: the body runs to the close
        clean = false;
        break;
    default: { // chunked, in pieces the input sizes, whole or cut short
        head += "Transfer-Encoding: chunked" + QByteArray(eol);
        body.clear();
        qsizetype at = 0;
        while (at < sent) {
            const qsizetype piece = std::min<qsizetype>(sent - at, 1 + in.byte());
            body += QByteArray::number(piece, 16) + "\r\n" + reply.body.mid(at, piece) + "\r\n";
            at += piece;
        }
        if (framing % 9 == 7) {
            body += "0\r\n\r\n";
        } else {
            // Cut anywhere before its end.
            body.chop(std::min<qsizetype>(body.size(), 1 + framing / 9));
            reply.cutShort = true;
            clean = false;
        }
        break;
    }
    }
    // Told to keep the connection, a client reads a redirect's page to its
    // end before it follows; the server closes after every reply all the same.
    if (!(form & 0x40))
        head += "Connection: close" + QByteArray(eol);
    head += eol;
    reply.bytes =
        (interim ? QByteArray("HTTP/1.1 100 Continue\r\n\r\n") : QByteArray()) + head + body;
    reply.plainAndWhole = clean && !reply.body.isEmpty() &&
                          (reply.status == 200 || reply.status == 201 || reply.status == 202 ||
                           reply.status == 203 || reply.status == 299);
    return reply;
}

// True when bytes hold a status line with a 2xx code: a line that begins
// with "HTTP/", and after its first blank and any further blanks three
// digits, the first a 2, with no digit after them.
bool holdsSuccessStatus(const QByteArray &bytes)
{
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.startsWith("HTTP/"))
            continue;
        qsizetype at = line.indexOf(' ');
        if (at < 0)
            continue;
        while (at < line.size() && line[at] == ' ')
            ++at;
        const QByteArray code = line.mid(at, 4);
        if (code.size() >= 3 && code[0] == '2' && std::isdigit(uchar(code[1])) &&
            std::isdigit(uchar(code[2])) && (code.size() == 3 || !std::isdigit(uchar(code[3]))))
            return true;
    }
    return false;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot |
                                  QDir::System);
}

testhttp::TestHttpServer *server = nullptr;
quint16 port = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    server = new testhttp::TestHttpServer;
    fuzz::Check(server->startListening(), "the server listens");
    port = server->port();
    testhttp::proxyEverythingTo(port);
    // A reply the input cuts short ends the transfer at once: the server
    // closes every connection after its reply.
    SetStallLimitForTests(5);
    // Tries again at once, however long a reply asks to wait.
    SetRetryWaitScaleForTests(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz_httpreply-XXXXXX"));
    fuzz::Check(dir.isValid(), "a folder for the download");

    fuzz::Input in(data, size);
    const int count = 1 + in.byte() % 4;
    QList<Reply> replies;
    for (int i = 0; i < count; ++i)
        replies.append(makeReply(in, i, port));
    server->setReplyFunction([replies](const QByteArray &path) {
        const int index = path.startsWith("/r/") ? path.mid(3).toInt() : -1;
        return index >= 0 && index < replies.size()
                   ? replies[index].bytes
                   : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    });

    const QString target = dir.filePath(QStringLiteral("Item.zip"));
    QFile::remove(target);
    {
        QFile earlier(target);
        fuzz::Check(earlier.open(QIODevice::WriteOnly) &&
                        earlier.write(kEarlier) == kEarlier.size(),
                    "the earlier file is written");
    }
    const QStringList before = entries(dir.path());

    QList<TransferProgress> reports;
    clsDownload download;
    download.setProgressFunction([&](const TransferProgress &now) { reports.append(now); });
    const bool ok = download.Get_File(QStringLiteral("http://127.0.0.1:%1/r/0").arg(port), target);
    const QByteArray stored = readAll(target);

    for (qsizetype i = 1; i < reports.size(); ++i) {
        fuzz::Check(reports[i].startsOver >= reports[i - 1].startsOver,
                    "a start over is never taken back");
        fuzz::Check(reports[i].bytesDone >= reports[i - 1].bytesDone ||
                        reports[i].startsOver > reports[i - 1].startsOver,
                    "progress goes back only when the download starts over");
    }
    // The reports since the last start over: those of the reply that was stored.
    const int lastStart = reports.isEmpty() ? 0 : reports.last().startsOver;
    QList<TransferProgress> lastRun;
    for (const TransferProgress &report : reports) {
        if (report.startsOver == lastStart)
            lastRun.append(report);
    }
    fuzz::Check(entries(dir.path()) == before, "the folder holds nothing new");

    const QList<QByteArray> paths = server->paths();
    const int last =
        paths.isEmpty() || !paths.last().startsWith("/r/") ? -1 : paths.last().mid(3).toInt();
    if (!ok) {
        fuzz::Check(stored == kEarlier, "a failure leaves the earlier file");
        // The first reply alone decided, and it was plain and whole.
        fuzz::Check(!(paths.size() == 1 && last == 0 && replies[0].plainAndWhole),
                    "a plain, whole 2xx reply is stored", QString::fromLatin1(replies[0].bytes));
        return 0;
    }

    fuzz::Check(last >= 0 && last < replies.size(), "the stored reply is one of the chain");
    const Reply &final = replies[last];
    fuzz::Check(!stored.isEmpty(), "what is stored is never empty");
    if (final.raw) {
        fuzz::Check(holdsSuccessStatus(final.bytes), "only a 2xx reply is stored");
    } else {
        fuzz::Check(final.status >= 200 && final.status <= 299, "only a 2xx reply is stored",
                    QString::number(final.status));
        fuzz::Check(!final.cutShort, "a body cut short is never stored",
                    QString::fromLatin1(final.bytes.toPercentEncoding()));
        if (final.plainAndWhole) {
            fuzz::Check(stored == final.body, "a plain, whole reply is stored exactly");
            for (const TransferProgress &report : lastRun)
                fuzz::Check(report.bytesTotal == -1 || report.bytesTotal == stored.size(),
                            "the total reported is the stored reply's",
                            QString::number(report.bytesTotal));
        }
    }
    for (const TransferProgress &report : lastRun)
        fuzz::Check(report.bytesDone <= stored.size(), "progress counts no more than was stored");
    return 0;
}
