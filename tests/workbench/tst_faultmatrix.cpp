#include "DropIcon.h"
#include "Form1.h"
#include "ProgressWindow.h"
#include "clsDownload.h"
#include "dropfixture.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testlimit.h"
#include "testmount.h"
#include "testtls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

using droptest::browserData;
using droptest::Drag;
using droptest::dragAndDrop;
using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;

const QString crlf = QStringLiteral("\r\n");
const QByteArray kEarlier = "an earlier, good file";
// A second of the waits between tries, unless a row says otherwise.
constexpr qint64 kRetrySecondMs = 10;
const QByteArray kLogo = "GIF89a the picture's bytes";

// Every byte value once, as a program that is no browser may hand them over
// as text.
QByteArray everyByte()
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

// The destination folder itself.
enum class Destination
{
    Plain,
    Full,     // a small file system of its own with no room for the item
    ReadOnly, // a file system of its own, mounted read-only
    Removed,  // deleted after the name was dropped
};

// What lies under the item's name before the drop.
enum class Before
{
    Nothing,
    EarlierFile,  // kEarlier
    LinkOutside,  // a symbolic link to a file of the folder beside the destination
    DanglingLink, // a symbolic link to a name nothing has in that folder
    LinkAsParent, // a link under the base name to the folder beside the destination
};

// What a folder holds: each entry's name with where it links to, or with its
// bytes when it is a regular file (a FIFO would block the reading).
QStringList snapshot(const QString &dir)
{
    QStringList result;
    for (const QString &name : entries(dir)) {
        const QFileInfo info(dir + u'/' + name);
        QString entry = name;
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            entry += QStringLiteral(" = ") + QString::fromLatin1(readAll(info.filePath()).toHex());
        result << entry;
    }
    return result;
}

// The program's lines of error output ("Vantrel: ...") while it lives; all
// other messages go on to the test's own handler.
class ErrorOutput
{
public:
    ErrorOutput()
    {
        current = this;
        previous = qInstallMessageHandler(&ErrorOutput::handle);
    }
    ~ErrorOutput()
    {
        qInstallMessageHandler(previous);
        current = nullptr;
    }
    ErrorOutput(const ErrorOutput &) = delete;
    ErrorOutput &operator=(const ErrorOutput &) = delete;

    QStringList lines;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("Vantrel: ")))
            current->lines << text;
        else
            previous(type, context, text);
    }

    static inline ErrorOutput *current = nullptr;
    static inline QtMessageHandler previous = nullptr;
};

} // namespace

// Faults of the network, the disk, the target, the source and the drop itself,
// each driven through the real drops of the window: every one ends in a clear
// failure or in the documented success, no earlier file is lost, nothing is
// written outside the destination and no temporary file stays behind.
class tst_faultmatrix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void drop_data();
    void drop();

private:
    QString expand(QString text) const;

    testhttp::LocalServers m_servers;
    // https with a certificate of the authority the user names in SSL_CERT_FILE.
    QTemporaryDir m_certs;
    std::unique_ptr<testhttp::TestHttpServer> m_trusted;
    std::unique_ptr<testfiles::DropFolders> m_root;
    std::unique_ptr<QTemporaryDir> m_settings;
    QString m_outside;
    std::unique_ptr<Mount> m_mount;
    // The resolver asks 127.0.0.1, where nobody answers, so a name lookup
    // never leaves the machine.
    QTemporaryDir m_resolverFiles;
    std::unique_ptr<BindMount> m_resolver;
    std::unique_ptr<droptest::MessageBoxWatcher> m_boxes;
    std::unique_ptr<Form1> m_form;
};

void tst_faultmatrix::initTestCase()
{
    testhttp::bypassProxies();
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    // A server that stalls is given up after a second instead of a minute.
    SetStallLimitForTests(1);
    SetRetryWaitScaleForTests(kRetrySecondMs);
    const QString notStarted = m_servers.start();
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    QVERIFY(m_certs.isValid());
    const QString certs = m_certs.path();
    QVERIFY(testtls::makeAuthority(certs, QStringLiteral("ca")));
    QVERIFY(testtls::makeServerCertificate(certs, QStringLiteral("trusted"), QStringLiteral("ca"),
                                           QStringLiteral("127.0.0.1")));
    // The test's authority alone: whatever the environment named goes.
    qunsetenv("CURL_CA_BUNDLE");
    qunsetenv("SSL_CERT_DIR");
    qputenv("SSL_CERT_FILE", m_certs.filePath(QStringLiteral("ca.pem")).toLocal8Bit());
    m_trusted = std::make_unique<testhttp::TestHttpServer>(
        testtls::serverConfiguration(certs, QStringLiteral("trusted")));
    QVERIFY(m_trusted->startListening());

    QVERIFY(m_resolverFiles.isValid());
    const QString resolverSettings = m_resolverFiles.filePath(QStringLiteral("resolv.conf"));
    QVERIFY(writeBytes(resolverSettings, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n"));
    m_resolver = std::make_unique<BindMount>(
        resolverSettings, QFileInfo(QStringLiteral("/etc/resolv.conf")).canonicalFilePath());
}

void tst_faultmatrix::cleanupTestCase()
{
    SetStallLimitForTests(0);
    SetRetryWaitScaleForTests(0);
    qunsetenv("SSL_CERT_FILE");
    m_servers.stop();
    m_trusted.reset();
    m_resolver.reset();
}

void tst_faultmatrix::init()
{
    m_root = std::make_unique<testfiles::DropFolders>();
    QVERIFY(m_root->made());
    m_settings = std::make_unique<QTemporaryDir>();
    QVERIFY(m_settings->isValid());
    m_outside = m_root->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(m_outside));
    QVERIFY(writeBytes(m_root->src + QStringLiteral("/logo.gif"), kLogo));
    QVERIFY(writeBytes(m_root->src + QStringLiteral("/logo\u2028gif"), kLogo));
    QVERIFY(writeBytes(m_root->src + QStringLiteral("/big.gif"), testhttp::bigBody()));
    QVERIFY(writeBytes(m_root->src + QStringLiteral("/secret.zip"), "not for the web"));
    QVERIFY(writeBytes(m_root->src + QStringLiteral("/empty.gif"), QByteArray()));
    // Its last four characters hold a separator.
    QVERIFY(writeBytes(m_root->src + QStringLiteral("/abc"), kLogo));
    // Nobody ever writes to it: opening it for reading the usual way waits for ever.
    QCOMPARE(
        QProcess::execute(QStringLiteral("mkfifo"), {m_root->src + QStringLiteral("/pipe.gif")}),
        0);
    QVERIFY(writeBytes(m_outside + QStringLiteral("/kept.zip"), kEarlier));
    m_servers.plain->setFileRedirect(
        QUrl::fromLocalFile(m_root->src + QStringLiteral("/secret.zip")).toEncoded());
    m_servers.plain->forgetCuts();
    m_boxes = std::make_unique<droptest::MessageBoxWatcher>();
}

void tst_faultmatrix::cleanup()
{
    m_form.reset();
    SetRetryWaitScaleForTests(kRetrySecondMs);
    m_boxes.reset();
    m_mount.reset();
    m_root.reset();
    m_settings.reset();
}

// {port}: the test server, {tls}: the same over TLS with a certificate no one
// vouches for, {trusted}: over TLS with one of the authority the user names,
// {closed}: a port nobody listens on, {src}: the folder of the local sources.
QString tst_faultmatrix::expand(QString text) const
{
    return text.replace(QLatin1String("{port}"), QString::number(m_servers.plain->port()))
        .replace(QLatin1String("{tls}"), QString::number(m_servers.untrusted->port()))
        .replace(QLatin1String("{trusted}"), QString::number(m_trusted->port()))
        .replace(QLatin1String("{closed}"), QString::number(m_servers.closedPort))
        .replace(QLatin1String("{src}"), m_root->src);
}

void tst_faultmatrix::drop_data()
{
    QTest::addColumn<Destination>("destination");
    QTest::addColumn<Before>("before");
    // Dropped on FileName first, as the bytes of its text, and the base name
    // that makes of it.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("baseName");
    // Then this drop on icon 2 (Text), 3 (Image) or 4 (Zip): an address, a
    // path or a text, or bytes for a raw text drop.
    QTest::addColumn<int>("icon");
    QTest::addColumn<Drag>("kind");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("bytes");
    // The item's name in the destination ({base}: the base name), whether the
    // drop reports success, and the bytes under that name afterwards (null:
    // nothing is there).
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("stored");
    // Why the item failed, as the failed icon's tooltip and the error output
    // say it: a regular expression for the whole text; empty for a success.
    QTest::addColumn<QString>("reason");
    // Cancelled from its progress window once that is shown, and once it
    // says this of a retry ("" : at once).
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("cancelAt");
    // For /cut/ addresses: what the server was asked for, request by request
    // (TestHttpServer::cutRequests); and at least how long the item waited
    // before its last request, in milliseconds of a second that lasts
    // secondMs.
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<qint64>("lastWaitMs");
    QTest::addColumn<qint64>("secondMs");

    const QByteArray item = "Item";
    const QString base = QStringLiteral("Item");
    const QString zip = QStringLiteral("{base}.zip");
    const QString web = QStringLiteral("http://127.0.0.1:{port}");
    const auto download = [&](const char *tag, Destination destination, Before before,
                              const QString &address, bool ok, const QByteArray &stored,
                              const QString &reason, bool cancel = false) {
        QTest::newRow(tag) << destination << before << item << base << 4 << Drag::Link << address
                           << QByteArray() << zip << ok << stored << reason << cancel << QString()
                           << QStringList() << qint64(0) << kRetrySecondMs;
    };
    // A download whose first connection breaks off after kCutAt bytes, over
    // an earlier file.
    const auto resumed = [&](const char *tag, const char *kind, bool ok, const QByteArray &stored,
                             const QString &reason, const QStringList &requests,
                             qint64 lastWaitMs = 0, const QString &cancelAt = {},
                             qint64 secondMs = kRetrySecondMs) {
        QTest::newRow(tag) << Destination::Plain << Before::EarlierFile << item << base << 4
                           << Drag::Link << web + "/cut/" + QLatin1String(kind) << QByteArray()
                           << zip << ok << stored << reason << !cancelAt.isEmpty() << cancelAt
                           << requests << lastWaitMs << secondMs;
    };
    const auto copy = [&](const char *tag, Destination destination, Before before,
                          const QString &path, const QString &itemName, bool ok,
                          const QByteArray &stored, const QString &reason) {
        QTest::newRow(tag) << destination << before << item << base << 3 << Drag::LocalFile << path
                           << QByteArray() << itemName << ok << stored << reason << false
                           << QString() << QStringList() << qint64(0) << kRetrySecondMs;
    };
    const QByteArray none;
    const auto plain = Destination::Plain;

    // HTTP answers that carry no resource.
    download("HTTP 404", plain, Before::EarlierFile, web + "/notfound", false, kEarlier,
             "HTTP 404 Not Found");
    download("HTTP 500", plain, Before::Nothing, web + "/servererror", false, none,
             "HTTP 500 Internal Server Error");
    download("HTTP 304", plain, Before::EarlierFile, web + "/notmodified", false, kEarlier,
             "HTTP 304 Not Modified");
    download("HTTP 403 without a phrase", plain, Before::Nothing, web + "/nophrase", false, none,
             "HTTP 403 Forbidden");
    // The server's own words, however odd; a control character in them goes.
    download("HTTP 410 with a phrase of its own", plain, Before::Nothing, web + "/oddphrase", false,
             none, "HTTP 410 Long gone, sorry");
    download("redirect loop", plain, Before::EarlierFile, web + "/loop", false, kEarlier,
             "Maximum \\(10\\) redirects followed");
    download("redirect to file:", plain, Before::Nothing, web + "/tofile", false, none,
             "Protocol \"file\" not supported.*");
    // Bytes came, then the connection broke off, each time at the same place:
    // no try brings the file further, so five retries end it.
    download("body cut short", plain, Before::EarlierFile, web + "/short", false, kEarlier,
             "transfer closed with 990 bytes remaining to read \\(after 6 tries\\)");
    download("empty 200", plain, Before::EarlierFile, web + "/empty", false, kEarlier,
             "the server sent nothing");
    download("HTTP 204", plain, Before::Nothing, web + "/nocontent", false, none,
             "the server sent nothing");
    // curl itself takes such a line for a 200.
    download("status line without a code", plain, Before::EarlierFile, web + "/nocode", false,
             kEarlier, "the server's status line holds no status code");
    // No byte of the resource came: nothing to resume.
    download("stall after the headers", plain, Before::EarlierFile, web + "/stall", false, kEarlier,
             "Operation too slow\\. .*");
    download("cancelled", plain, Before::EarlierFile, web + "/slow", false, kEarlier, "cancelled",
             true);

    // Connections that break off once bytes have come: resumed from there
    // where the first reply named a validator, else fetched again; the file
    // holds one version of the resource, whole, or the earlier file stays.
    const QByteArray whole = testhttp::bigBody();
    const QString range = QStringLiteral("bytes=%1- if ").arg(testhttp::TestHttpServer::kCutAt);
    const QString v1 = range + QStringLiteral("\"v1\"");
    const QString wholeAgain = QStringLiteral("whole");
    resumed("cut, ETag", "etag", true, whole, "", {wholeAgain, v1});
    resumed("cut, Last-Modified only", "lastmodified", true, whole, "",
            {wholeAgain, range + QStringLiteral("Wed, 21 Oct 2015 07:28:00 GMT")});
    resumed("cut, no validator", "none", true, whole, "", {wholeAgain, wholeAgain});
    resumed("stalled, ETag", "stall", true, whole, "", {wholeAgain, v1});
    resumed("cut, range answered with 200", "range200", true, whole, "", {wholeAgain, v1});
    resumed(
        "cut, range answered with a wrong Content-Range", "wrongrange", false, kEarlier,
        QStringLiteral("the server sent the file from byte %1 instead of %2 \\(after 2 tries\\)")
            .arg(testhttp::TestHttpServer::kCutAt - 100)
            .arg(testhttp::TestHttpServer::kCutAt),
        {wholeAgain, v1});
    resumed("cut, ETag changes", "etagchanges", true, testhttp::TestHttpServer::changedBody(), "",
            {wholeAgain, v1});
    resumed("cut, ETag changes, If-Range ignored", "etagchangesignored", false, kEarlier,
            "the file changed on the server \\(after 2 tries\\)", {wholeAgain, v1});
    // Retry-After: 20 seconds of 10 ms instead of the 2 of the second retry.
    resumed("cut, then 503 with Retry-After", "503", true, whole, "", {wholeAgain, v1, v1},
            20 * kRetrySecondMs);
    // The second wait is the server's 30 s, real ones.
    resumed("cut, Cancel during a wait", "wait", false, kEarlier, "cancelled", {wholeAgain, v1}, 0,
            QStringLiteral("Retrying (2 of 5)\u2026"), 1000);
    resumed("cut, then 404: no retry", "404", false, kEarlier,
            "HTTP 404 Not Found \\(after 2 tries\\)", {wholeAgain, v1});

    // Connections.
    download("connection refused", plain, Before::Nothing, "http://127.0.0.1:{closed}/code.zip",
             false, none,
             "Failed to connect to 127\\.0\\.0\\.1 port \\d+.*: Couldn't connect to server");
    download("host does not resolve", plain, Before::EarlierFile,
             "http://vantrel-fault.invalid/code.zip", false, kEarlier,
             "Could not resolve host: vantrel-fault\\.invalid");
    download("untrusted certificate", plain, Before::EarlierFile, "https://127.0.0.1:{tls}/ok",
             false, kEarlier, "SSL certificate problem: self-signed certificate");
    download("https, authority the user names", plain, Before::EarlierFile,
             "https://127.0.0.1:{trusted}/ok", true, testhttp::kBody, "");

    // Disks.
    download("full disk, download", Destination::Full, Before::EarlierFile, web + "/big", false,
             kEarlier, "cannot write: No space left on device");
    copy("full disk, copy", Destination::Full, Before::EarlierFile, "{src}/big.gif", "{base}.gif",
         false, kEarlier, "cannot write: No space left on device");
    download("read-only destination", Destination::ReadOnly, Before::EarlierFile, web + "/ok",
             false, kEarlier, "cannot create the file: Read-only file system");
    download("destination removed during a session", Destination::Removed, Before::Nothing,
             web + "/ok", false, none, "cannot create the file: No such file or directory");

    // Targets: the link is replaced by the item; what it pointed to stays.
    download("link at the target to a file outside", plain, Before::LinkOutside, web + "/ok", true,
             testhttp::kBody, "");
    copy("dangling link at the target", plain, Before::DanglingLink, "{src}/logo.gif", "{base}.gif",
         true, kLogo, "");

    // Sources.
    copy("FIFO source", plain, Before::EarlierFile, "{src}/pipe.gif", "{base}.gif", false, kEarlier,
         "the source is not a regular file");
    copy("missing source", plain, Before::EarlierFile, "{src}/gone.gif", "{base}.gif", false,
         kEarlier, "cannot open the source: No such file or directory");
    copy("empty source", plain, Before::EarlierFile, "{src}/empty.gif", "{base}.gif", false,
         kEarlier, "the file is empty");
    // A Unicode line break among the last four characters would break the
    // log line; it goes, as a control character does.
    copy("line separator in the source's last four characters", plain, Before::Nothing,
         "{src}/logo\u2028gif", "{base}gif", true, kLogo, "");
    // Files the kernel makes up as they are read are refused before any byte
    // is copied; the last four characters of the path make the suffix.
    const QString noDisk = QStringLiteral("the source is no file on a disk");
    copy("/proc file source", plain, Before::Nothing, "/proc/version", "{base}sion", false, none,
         noDisk);
    copy("/proc file of this process", plain, Before::EarlierFile, "/proc/self/status",
         "{base}atus", false, kEarlier, noDisk);
    if (QFileInfo(QStringLiteral("/sys/kernel/uevent_seqnum")).isFile())
        copy("sysfs file source", plain, Before::Nothing, "/sys/kernel/uevent_seqnum", "{base}qnum",
             false, none, noDisk);

    // Item names: one path component in the destination, whatever the suffix
    // taken from the source holds and whatever was planted there.
    copy("separator in the taken suffix", plain, Before::Nothing, "{src}/abc", "{base}abc", true,
         kLogo, "");
    copy("separator in the suffix, link under the base name to a folder outside", plain,
         Before::LinkAsParent, "{src}/abc", "{base}abc", true, kLogo, "");
    QTest::newRow("name of dots only, picture")
        << plain << Before::Nothing << QByteArray("..") << QString() << 3 << Drag::LocalFile
        << QStringLiteral("{src}/logo.gif") << QByteArray() << QStringLiteral("logo.gif") << true
        << kLogo << QString() << false << QString() << QStringList() << qint64(0) << kRetrySecondMs;
    QTest::newRow("name of dots only, text")
        << plain << Before::Nothing << QByteArray(".") << QString() << 2 << Drag::SelectedText
        << QStringLiteral("about") << QByteArray() << QStringLiteral("_about.txt") << true
        << QByteArray("about\r\n") << QString() << false << QString() << QStringList() << qint64(0)
        << kRetrySecondMs;
    // Every name the file system takes is stored: 255 bytes.
    const QByteArray longText(245, 'n');
    const QByteArray longItem(251, 'n');
    QTest::newRow("255-byte text item")
        << plain << Before::EarlierFile << longText << QString::fromLatin1(longText) << 2
        << Drag::SelectedText << QStringLiteral("about") << QByteArray()
        << QStringLiteral("{base}_about.txt") << true << QByteArray("about\r\n") << QString()
        << false << QString() << QStringList() << qint64(0) << kRetrySecondMs;
    QTest::newRow("255-byte picture item")
        << plain << Before::EarlierFile << longItem << QString::fromLatin1(longItem) << 3
        << Drag::LocalFile << QStringLiteral("{src}/logo.gif") << QByteArray()
        << QStringLiteral("{base}.gif") << true << kLogo << QString() << false << QString()
        << QStringList() << qint64(0) << kRetrySecondMs;
    QTest::newRow("255-byte archive item")
        << plain << Before::Nothing << longItem << QString::fromLatin1(longItem) << 4 << Drag::Link
        << web + "/ok" << QByteArray() << zip << true << testhttp::kBody << QString() << false
        << QString() << QStringList() << qint64(0) << kRetrySecondMs;

    // Drops. A megabyte of name is a name, but no file system takes it.
    const QByteArray megabyte(1024 * 1024, 'n');
    QTest::newRow("1 MB dropped name")
        << plain << Before::Nothing << megabyte << QString::fromLatin1(megabyte) << 2
        << Drag::SelectedText << QStringLiteral("about") << QByteArray()
        << QStringLiteral("{base}_about.txt") << false
        << none
        // Refused when the file is made, or only when it gets its name where
        // the file system makes unnamed files.
        << QStringLiteral("cannot (create|name) the file: File name too long") << false << QString()
        << QStringList() << qint64(0) << kRetrySecondMs;
    // Control characters, the forbidden ones and whatever is no UTF-8 go; the
    // spaces (there is one) become underscores.
    QTest::newRow("binary bytes dropped as the name")
        << plain << Before::Nothing << everyByte()
        << QStringLiteral("_()+,-.0123456789@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstu"
                          "vwxyz{|}~")
        << 2 << Drag::SelectedText << QStringLiteral("about") << QByteArray()
        << QStringLiteral("{base}_about.txt") << true << QByteArray("about\r\n") << QString()
        << false << QString() << QStringList() << qint64(0) << kRetrySecondMs;
    // A description is stored as it came, in UTF-8; what was no UTF-8 arrives
    // as replacement characters.
    QTest::newRow("binary bytes dropped as the description")
        << plain << Before::Nothing << item << base << 2 << Drag::RawText << QString()
        << everyByte() << QStringLiteral("{base}_about.txt") << true
        << QString::fromUtf8(everyByte()).toUtf8() + "\r\n"
        << QString() << false << QString() << QStringList() << qint64(0) << kRetrySecondMs;
    QTest::newRow("binary bytes dropped as the link")
        << plain << Before::EarlierFile << item << base << 4 << Drag::RawText << QString()
        << everyByte() << zip << false << kEarlier << QStringLiteral("not an address") << false
        << QString() << QStringList() << qint64(0) << kRetrySecondMs;
}

void tst_faultmatrix::drop()
{
    QFETCH(Destination, destination);
    QFETCH(Before, before);
    QFETCH(QByteArray, name);
    QFETCH(QString, baseName);
    QFETCH(int, icon);
    QFETCH(Drag, kind);
    QFETCH(QString, payload);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, itemName);
    QFETCH(bool, ok);
    QFETCH(QByteArray, stored);
    QFETCH(QString, reason);
    QFETCH(bool, cancel);
    QFETCH(QString, cancelAt);
    QFETCH(QStringList, requests);
    QFETCH(qint64, lastWaitMs);
    QFETCH(qint64, secondMs);
    SetRetryWaitScaleForTests(secondMs);

    itemName.replace(QLatin1String("{base}"), baseName);
    const QString target = m_root->dest + u'/' + itemName;

    if (QUrl(payload).host().endsWith(QLatin1String(".invalid")) && !m_resolver->bound())
        QSKIP("Cannot point the resolver at 127.0.0.1 here (needs root, or a user and mount "
              "namespace): the lookup would leave the machine.");

    if (destination == Destination::Full || destination == Destination::ReadOnly) {
        // Room for the earlier file, none for a megabyte.
        m_mount = std::make_unique<Mount>(m_root->dest, 64 * 1024);
        if (!m_mount->mounted())
            QSKIP("Cannot mount a small file system here: needs root, or a user namespace "
                  "(tests/run-in-mount-namespace.sh runs the test in one).");
    }
    switch (before) {
    case Before::Nothing:
        break;
    case Before::EarlierFile:
        QVERIFY(writeBytes(target, kEarlier));
        break;
    case Before::LinkOutside:
        QVERIFY(QFile::link(QStringLiteral("../outside/kept.zip"), target));
        break;
    case Before::DanglingLink:
        QVERIFY(QFile::link(QStringLiteral("../outside/missing.zip"), target));
        break;
    case Before::LinkAsParent:
        QVERIFY(QFile::link(QStringLiteral("../outside"), m_root->dest + u'/' + baseName));
        break;
    }
    if (destination == Destination::ReadOnly) {
        QVERIFY(m_mount->makeReadOnly());
        QVERIFY2(!writeBytes(m_root->dest + QStringLiteral("/probe"), "x"), "still writable");
    }
    const QStringList srcBefore = snapshot(m_root->src);
    const QStringList outsideBefore = snapshot(m_outside);

    m_form =
        droptest::openNaming(m_root->dest, m_settings->filePath(QStringLiteral("Vantrel.ini")));
    QVERIFY(m_form);
    const QString header = m_form->LogText();
    QVERIFY(dragAndDrop(m_form->Image(1), *browserData(Drag::RawText, QString(), name)));
    QCOMPARE(m_form->BaseName(), baseName);
    QCOMPARE(m_form->LogText(), header + crlf + u'<' + baseName + u'>');
    if (destination == Destination::Removed)
        QVERIFY(QDir(m_root->dest).removeRecursively());

    const QString logBefore = m_form->LogText();
    const ErrorOutput errors;
    const auto mime = browserData(kind, expand(payload), bytes);
    if (cancel) {
        QVERIFY(droptest::dragWithoutWaiting(m_form->Image(icon), *mime).entered);
        ProgressWindow *window = nullptr;
        QTRY_VERIFY((window = qobject_cast<ProgressWindow *>(QApplication::activeModalWidget())));
        if (!cancelAt.isEmpty()) {
            QTRY_COMPARE(window->retryText(), cancelAt);
            // Waiting, the bar stays where the broken connection left it.
            QCOMPARE(window->progressBar()->value(),
                     int(testhttp::TestHttpServer::kCutAt * 1000 / testhttp::bigBody().size()));
        }
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->ItemRunning(), testlimit::untilTheTestEnds());
    } else {
        QVERIFY(dragAndDrop(m_form->Image(icon), *mime));
    }

    QCOMPARE(m_form->PictureName(icon),
             ok ? QStringLiteral("imgSucces") : QStringLiteral("imgError"));
    // The reason: on the failed icon, and one line of the error output that
    // names the item.
    const QString tip = m_form->Image(icon)->toolTip();
    if (ok) {
        QCOMPARE(tip, QString());
        QCOMPARE(errors.lines, QStringList());
    } else {
        const QRegularExpression whole(QRegularExpression::anchoredPattern(reason));
        QVERIFY2(whole.match(tip).hasMatch(), qPrintable(tip));
        // A name a megabyte long is shown by its ends.
        const QString shownName = itemName.size() > 201
                                      ? itemName.left(100) + QChar(0x2026) + itemName.right(100)
                                      : itemName;
        QCOMPARE(errors.lines,
                 QStringList{QStringLiteral("Vantrel: ") + shownName + QStringLiteral(": ") + tip});
    }
    QCOMPARE(m_form->LogText(),
             logBefore + crlf + u' ' + itemName + crlf +
                 (ok ? QStringLiteral("> Succes!") : QStringLiteral(">>>> Failure!")));
    QVERIFY(m_boxes->seen.isEmpty());
    if (!requests.isEmpty()) {
        const QByteArray path = QUrl(expand(payload)).path().toUtf8();
        QStringList asked;
        for (const QByteArray &request : m_servers.plain->cutRequests(path))
            asked << QString::fromLatin1(request);
        QCOMPARE(asked, requests);
        const QList<qint64> times = m_servers.plain->cutRequestTimes(path);
        QVERIFY(times.size() >= 2);
        QVERIFY2(times.last() - times.at(times.size() - 2) >= lastWaitMs,
                 qPrintable(QString::number(times.last() - times.at(times.size() - 2))));
    }

    // Only the item, or what was there before, and no temporary file.
    if (destination == Destination::Removed) {
        QVERIFY(!QFileInfo::exists(m_root->dest));
    } else {
        QStringList expected = stored.isNull() ? QStringList() : QStringList{itemName};
        if (before == Before::LinkAsParent)
            expected << baseName;
        expected.sort();
        QCOMPARE(entries(m_root->dest), expected);
        if (!stored.isNull())
            QCOMPARE(readAll(target), stored);
        if (ok)
            QVERIFY(!QFileInfo(target).isSymLink());
    }
    // Nothing written anywhere else.
    QStringList folders{QStringLiteral("outside"), QStringLiteral("src")};
    if (destination != Destination::Removed)
        folders.prepend(QStringLiteral("dest"));
    QCOMPARE(entries(m_root->path()), folders);
    QCOMPARE(snapshot(m_root->src), srcBefore);
    QCOMPARE(snapshot(m_outside), outsideBefore);
}

QTEST_MAIN(tst_faultmatrix)
#include "tst_faultmatrix.moc"
