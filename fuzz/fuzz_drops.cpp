// Sequences of drops onto a real Form1 on the offscreen platform: any mix of
// texts, links, URL lists, raw text/uri-list and text/plain bytes, picture
// bytes and local files, onto any icon, while a fetch runs or after it.
// Sources are files of a sandbox, addresses of a loopback server (which
// also stands as every proxy, so no made-up host is ever reached) and
// made-up texts. The destination holds links someone planted, to a folder
// and to files beside it.
// Promises, after every input: nothing outside the destination changed;
// every item the log calls a success is one name in the destination, a
// regular file that is not empty; the destination holds nothing but those
// and what was planted; the log's new lines are whole entries, with no
// character that breaks a line (Unicode categories Cc, Zl and Zp) nor one
// that changes how the line shows (Cf) inside one.

#include "DropData.h"
#include "DropIcon.h"
#include "Form1.h"
#include "dropfixture.h"
#include "fuzzcheck.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <iterator>
#include <memory>

namespace {

struct Sandbox
{
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/fuzz_drops-XXXXXX")};
    QString dest, src, outside, config;
};

Sandbox *sandbox = nullptr;
testhttp::TestHttpServer *server = nullptr;
Form1 *form = nullptr;

// What the destination holds before each input: links to the folder and the
// files beside it, under the names the items of "Item" take, and a folder.
const QStringList kPlanted = {QStringLiteral("Item"),           QStringLiteral("Item.zip"),
                              QStringLiteral("Item_about.txt"), QStringLiteral("Item.gif"),
                              QStringLiteral("Item.png"),       QStringLiteral("sub")};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void plantDestination()
{
    QDir(sandbox->dest).removeRecursively();
    QDir().mkpath(sandbox->dest + QStringLiteral("/sub"));
    const QDir dest(sandbox->dest);
    QFile::link(QStringLiteral("../outside"), dest.filePath(QStringLiteral("Item")));
    for (const char *name : {"Item.zip", "Item_about.txt", "Item.gif", "Item.png"})
        QFile::link(QStringLiteral("../outside/victim"), dest.filePath(QString::fromLatin1(name)));
}

// Every entry below folder, links not followed, with what it is and holds.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QByteArray what;
        if (info.isSymLink())
            what = "link " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            what = "folder";
        else if (info.isFile()) {
            QFile file(path);
            what = file.open(QIODevice::ReadOnly) ? "file " + file.readAll() : "unreadable";
        } else
            what = "special";
        entries.insert(path, what);
    }
    return entries;
}

QMap<QString, QByteArray> outsideDestination()
{
    QMap<QString, QByteArray> all = snapshot(sandbox->src);
    all.insert(snapshot(sandbox->outside));
    return all;
}

// True when source, taken by the window as a local file, could name one
// outside the sandbox: such a drop is not made, so the run never reads the
// machine's own files (an endless /proc file among them).
bool readsOutsideSandbox(const QString &source)
{
    QString local;
    if (QDir::isAbsolutePath(source)) {
        local = source;
    } else {
        const QUrl url(source, QUrl::TolerantMode);
        if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            return false;
        local = url.toLocalFile();
    }
    return !QDir::cleanPath(local).startsWith(sandbox->root.path() + u'/');
}

bool readsOutsideSandbox(const QMimeData &mime)
{
    const DropData data = DropData::fromMimeData(mime, DropWants::everything());
    if (data.hasText && readsOutsideSandbox(data.text))
        return true;
    for (const QUrl &url : data.urls) {
        if (url.isLocalFile() ? readsOutsideSandbox(url.toLocalFile())
                              : readsOutsideSandbox(url.toString(QUrl::FullyEncoded)))
            return true;
    }
    return false;
}

QByteArray bytesOf(fuzz::Input &in, size_t scale = 1)
{
    const size_t length = in.byte() * scale;
    QByteArray bytes;
    for (size_t i = 0; i < length && !in.empty(); ++i)
        bytes.append(char(in.byte()));
    return bytes;
}

QString localPath(fuzz::Input &in)
{
    static const char *const kPaths[] = {"src/logo.gif",    "src/pic.png",          "src/empty.gif",
                                         "src/pipe",        "src/out.gif",          "src",
                                         "src/missing.gif", "dest/Item.zip",        "dest/Item/x",
                                         "outside/victim",  "src/../outside/victim"};
    return sandbox->root.path() + u'/' + QString::fromLatin1(kPaths[in.byte() % std::size(kPaths)]);
}

QString address(fuzz::Input &in)
{
    static const char *const kPaths[] = {
        "code.zip", "logo.gif", "a/b/abc",  "..",         "%2e%2e/x",         "x/",
        "abc",      "",         "%0D%0A>x", "%C2%85.gif", "%E2%80%AEpiz.exe", ".%E2%80%8B."};
    const uint8_t kind = in.byte();
    const QString port = QString::number(server->port());
    QString path = QString::fromLatin1(kPaths[(kind >> 4) % std::size(kPaths)]);
    if (kind & 8)
        path += QString::fromUtf8(bytesOf(in));
    switch (kind % 8) {
    case 0:
        return QStringLiteral("http://127.0.0.1:") + port + u'/' + path;
    case 1:
        // Reaches the loopback server as its proxy.
        return QStringLiteral("http://example.test/") + path;
    case 2:
        return QStringLiteral("https://127.0.0.1:") + port + u'/' + path;
    case 3:
        return QStringLiteral("ftp://example.test/") + path;
    case 4:
        return QUrl::fromLocalFile(localPath(in)).toString();
    case 5:
        return QStringLiteral("file://localhost") + localPath(in);
    case 6:
        return localPath(in);
    default:
        return in.shortText();
    }
}

QByteArray pictureBytes(fuzz::Input &in)
{
    switch (in.byte() % 3) {
    case 0:
        return droptest::pngBytes();
    case 1:
        return "GIF89a" + bytesOf(in);
    default:
        return bytesOf(in, 4);
    }
}

std::unique_ptr<QMimeData> dropData(fuzz::Input &in)
{
    auto mime = std::make_unique<QMimeData>();
    switch (in.byte() % 10) {
    case 0:
        mime->setText(in.shortText());
        break;
    case 1: {
        const QString link = address(in);
        mime->setUrls({QUrl(link)});
        mime->setText(link);
        break;
    }
    case 2: {
        QList<QUrl> urls;
        for (int n = 1 + in.byte() % 3; n > 0; --n)
            urls.append(QUrl(address(in)));
        mime->setUrls(urls);
        break;
    }
    case 3:
        mime->setData(QStringLiteral("text/uri-list"), bytesOf(in, 2));
        break;
    case 4:
        mime->setData(QStringLiteral("text/plain"), bytesOf(in, 2));
        break;
    case 5:
        mime->setData(QStringLiteral("application/octet-stream"), pictureBytes(in));
        break;
    case 6:
        mime->setData(QStringLiteral("image/png"), pictureBytes(in));
        break;
    case 7:
        mime->setUrls({QUrl::fromLocalFile(localPath(in))});
        break;
    case 8:
        mime->setText(address(in));
        break;
    default: {
        const QString link = address(in);
        mime->setUrls({QUrl(link)});
        mime->setText(in.shortText());
        mime->setData(QStringLiteral("application/octet-stream"), pictureBytes(in));
        break;
    }
    }
    return mime;
}

void waitForItem()
{
    while (form->ItemRunning()) {
        QEventLoop loop;
        QObject::connect(form, &Form1::itemEnded, &loop, &QEventLoop::quit);
        if (form->ItemRunning())
            loop.exec();
    }
}

bool breaksLine(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

bool changesHowItShows(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

QString shown(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(" <>!_."));
}

void openWindow()
{
    delete form;
    form = droptest::openNaming(sandbox->dest, sandbox->config + QStringLiteral("/Vantrel.ini"))
               .release();
    fuzz::Check(form != nullptr, "the window opens");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    QStandardPaths::setTestModeEnabled(true);

    server = new testhttp::TestHttpServer;
    fuzz::Check(server->startListening(), "the server listens");
    testhttp::proxyEverythingTo(server->port());

    sandbox = new Sandbox;
    fuzz::Check(sandbox->root.isValid(), "a sandbox");
    const QDir root(sandbox->root.path());
    sandbox->dest = root.filePath(QStringLiteral("dest"));
    sandbox->src = root.filePath(QStringLiteral("src"));
    sandbox->outside = root.filePath(QStringLiteral("outside"));
    sandbox->config = root.filePath(QStringLiteral("config"));
    for (const QString &folder : {sandbox->src, sandbox->outside, sandbox->config})
        fuzz::Check(QDir().mkpath(folder), "the sandbox's folders");
    const QDir src(sandbox->src);
    fuzz::Check(writeFile(src.filePath(QStringLiteral("logo.gif")), "GIF89a the picture") &&
                    writeFile(src.filePath(QStringLiteral("pic.png")), droptest::pngBytes()) &&
                    writeFile(src.filePath(QStringLiteral("empty.gif")), QByteArray()) &&
                    writeFile(sandbox->outside + QStringLiteral("/victim"), "keep me") &&
                    QFile::link(QStringLiteral("../outside/victim"),
                                src.filePath(QStringLiteral("out.gif"))),
                "the sandbox's files");
    fuzz::Check(
        QProcess::execute(QStringLiteral("mkfifo"), {src.filePath(QStringLiteral("pipe"))}) == 0,
        "a FIFO among the sources");
    // The window, the application and the sandbox stay until the process
    // ends: Qt's own statics may be gone by the time an exit handler ran, and
    // run-fuzzer.sh removes the run's temporary folder.
    openWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    // What the server answers every request of this input with.
    switch (in.byte() % 4) {
    case 0:
        server->setReplyFunction(
            [](const QByteArray &) { return testhttp::response("200 OK", "the archive's bytes"); });
        break;
    case 1:
        server->setReplyFunction(
            [](const QByteArray &) { return testhttp::response("404 Not Found", "gone"); });
        break;
    case 2:
        server->setReplyFunction(
            [](const QByteArray &) { return testhttp::response("200 OK", QByteArray()); });
        break;
    default:
        server->setReplyFunction([](const QByteArray &path) {
            return path == "/moved" ? testhttp::response("200 OK", "moved here")
                                    : testhttp::redirect("/moved");
        });
        break;
    }

    // A long log costs each later input more; a new window starts it again.
    if (form->LogText().size() > 256 * 1024)
        openWindow();
    plantDestination();
    form->ResetCollection();
    const QMap<QString, QByteArray> before = outsideDestination();
    const qsizetype logStart = form->LogText().size();

    for (int drops = 0; drops < 16 && !in.empty(); ++drops) {
        const uint8_t how = in.byte();
        DropIcon *icon = form->Image(1 + how % 4);
        const std::unique_ptr<QMimeData> mime = dropData(in);
        if (readsOutsideSandbox(*mime))
            continue;
        droptest::dragWithoutWaiting(
            icon, *mime, (how & 0x80) ? Qt::DropActions(Qt::MoveAction) : droptest::browserActions);
        // Now and then the next drop comes while this one's fetch runs.
        if (!(how & 0x40))
            waitForItem();
    }
    waitForItem();

    fuzz::Check(outsideDestination() == before, "nothing outside the destination changes");

    const QString log = form->LogText().mid(logStart);
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    fuzz::Check(log.isEmpty() || lines.first().isEmpty(), "an entry begins with a line break",
                shown(log));
    QSet<QString> stored;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines[i];
        for (const char32_t c : line.toUcs4()) {
            fuzz::Check(!breaksLine(c), "no line break inside a log line", shown(line));
            fuzz::Check(!changesHowItShows(c), "no format character inside a log line",
                        shown(line));
        }
        if (line.startsWith(u'<') && line.endsWith(u'>'))
            continue;
        fuzz::Check(line.startsWith(u' ') && i + 1 < lines.size(), "an item's line", shown(line));
        const QString outcome = lines[++i];
        fuzz::Check(outcome == QLatin1String("> Succes!") ||
                        outcome == QLatin1String(">>>> Failure!"),
                    "an item's outcome", shown(outcome));
        if (outcome == QLatin1String("> Succes!"))
            stored.insert(line.mid(1));
    }

    const QDir dest(sandbox->dest);
    for (const QString &name : stored) {
        fuzz::Check(!name.contains(u'/') && name != QLatin1String(".") &&
                        name != QLatin1String(".."),
                    "an item's name is one name in the destination", shown(name));
        const QFileInfo item(dest.filePath(name));
        fuzz::Check(item.isFile() && !item.isSymLink() && item.size() > 0,
                    "a stored item is a file that is not empty", shown(name));
    }
    const QStringList now =
        dest.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : now)
        fuzz::Check(stored.contains(name) || kPlanted.contains(name),
                    "the destination holds only the stored items and what was planted",
                    shown(name));
    return 0;
}
