/*
 * Runs clsDownload against real servers, files and child processes, and judges transfers by their
 * result, the target's bytes and the folder's listing. The servers, the FTP process and the
 * certificates are made once and shared, while each data row gets a fresh folder. Rows are written
 * with placeholders such as {port} and {dir}, which expand() fills in when the row runs. What
 * cannot be shown inside one process, such as a kill halfway, another process namespace, a missing
 * module or a kernel without Landlock, is left to helper programs.
 */
#include "atomicfile.h"
#include "clsDownload.h"
#include "confinement.h"
#include "planted.h"
#include "startbyname.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testlimit.h"
#include "testtls.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// Stored under the target name before a transfer, so that a test can tell a file that was kept
// from one that was replaced, emptied or half written.
const QByteArray kEarlier = "an earlier, good download";

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;
using testhttp::bigBody;
using testhttp::kBody;
using testhttp::TestHttpServer;

} // namespace

// Downloads from a local server and copies of local files: what is stored on
// success, and that a failure leaves the target folder as it was.
class tst_clsDownload : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() and cleanupTestCase() once, init() and cleanup() around each
    // data row, and a slot named with _data before the rows of the test it feeds.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void remote_data();
    void remote();
    void authorities_data();
    void authorities();
    void sendsUserAgent();
    void localCopy_data();
    void localCopy();
    void linkAtTarget_data();
    void linkAtTarget();
    void rejectedSource_data();
    void rejectedSource();
    void unusableTarget_data();
    void unusableTarget();
    void progress_data();
    void progress();
    void cancelled_data();
    void cancelled();
    void permissions_data();
    void permissions();
    void longName_data();
    void longName();
    void killedMidTransfer_data();
    void killedMidTransfer();
    void staleTemporaries_data();
    void staleTemporaries();
    void missingModule_data();
    void missingModule();
    void jobOnKernels_data();
    void jobOnKernels();

private:
    // {port}: the test server, {ftp}: the ftp server, {closed}: a port nobody
    // listens on, {dir}: the test's folder, {certs}: the certificates' folder.
    QString expand(QString text) const;

    // Shared by all tests, so its request counter keeps rising: a test notes requests() first and
    // compares with that number, not with zero.
    testhttp::LocalServers m_servers;
    // Serves m_ftpFolder.
    QProcess m_ftpServer;
    QTemporaryDir m_ftpFolder;
    // Stays 0 until the server has printed its port; 0 is also what an unreadable line gives, so
    // it stands for "not running".
    quint16 m_ftpPort = 0;
    // The test's own certificate authorities and the certificates they sign.
    QTemporaryDir m_certs;
    // Null until the first init(), and replaced for each row. A _data slot runs before the init()
    // of its rows, so it must write {dir} and not ask for the path.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The working folder at the start. cleanup() goes back to it, since rejectedSource() moves
    // into a folder that is deleted when the next row begins.
    QString m_startDir;
};

// Works on its own copy of the text, because QString::replace() changes the string in place. {tls}
// is the port of the server with the untrusted certificate. A text without placeholders, the empty
// one included, comes back unchanged. It needs m_dir and the running servers, so it can be called
// from a test but not from a _data slot.
QString tst_clsDownload::expand(QString text) const
{
    return text.replace(QLatin1String("{port}"), QString::number(m_servers.plain->port()))
        .replace(QLatin1String("{ftp}"), QString::number(m_ftpPort))
        .replace(QLatin1String("{certs}"), m_certs.path())
        .replace(QLatin1String("{closed}"), QString::number(m_servers.closedPort))
        .replace(QLatin1String("{tls}"), QString::number(m_servers.untrusted->port()))
        .replace(QLatin1String("{dir}"), m_dir->path());
}

// A QVERIFY that fails here returns at once, and Qt Test then runs none of the tests, so they may
// rely on the servers, the certificates and the port being there.
void tst_clsDownload::initTestCase()
{
    testhttp::bypassProxies();
    // A connection that breaks off is tried again after hundredths of the
    // usual seconds.
    SetRetryWaitScaleForTests(10);

    // start() hands back a text that says what went wrong; an empty one means that the servers
    // run.
    const QString notStarted = m_servers.start();
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));

    // Anonymous, read-only; it prints its port once it listens.
    QVERIFY(m_ftpFolder.isValid());
    QVERIFY(writeBytes(m_ftpFolder.filePath(QStringLiteral("code.zip")), kBody));
    QVERIFY(writeBytes(m_ftpFolder.filePath(QStringLiteral("big.zip")), bigBody()));
    QVERIFY(writeBytes(m_ftpFolder.filePath(QStringLiteral("empty.zip")), QByteArray()));
    // The script's error output goes to the test's own log, while its standard output stays
    // readable here for the line with the port.
    m_ftpServer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_ftpServer.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(FTPSERVER), m_ftpFolder.path()});
    QVERIFY2(m_ftpServer.waitForStarted(), "python3 with pyftpdlib is needed");
    // Waiting also ends when the process has exited, so a script that fails at once does not use
    // up the whole time limit.
    QTRY_VERIFY_WITH_TIMEOUT(m_ftpServer.canReadLine() ||
                                 m_ftpServer.state() == QProcess::NotRunning,
                             testlimit::untilTheTestEnds());
    // toUShort() gives 0 for an empty line or one that is not a number, which the next check turns
    // into a failure with a clear message.
    m_ftpPort = m_ftpServer.readLine().trimmed().toUShort();
    QVERIFY2(m_ftpPort != 0, "the ftp server did not start");

    // An authority with two server certificates: one for the test server's
    // address, one for another; and an authority that signed neither.
    QVERIFY(m_certs.isValid());
    const QString certs = m_certs.path();
    QVERIFY(testtls::makeAuthority(certs, QStringLiteral("ca")));
    QVERIFY(testtls::makeAuthority(certs, QStringLiteral("other")));
    QVERIFY(testtls::makeServerCertificate(certs, QStringLiteral("server"), QStringLiteral("ca"),
                                           QStringLiteral("127.0.0.1")));
    QVERIFY(testtls::makeServerCertificate(certs, QStringLiteral("elsewhere"), QStringLiteral("ca"),
                                           QStringLiteral("127.0.0.2")));
    // A folder of authorities is searched by names made from a hash of each certificate's subject,
    // so ca.pem under its plain name would not be found. The copy has to be in place before
    // makeHashedFolder() runs over the folder.
    QVERIFY(QDir(certs).mkdir(QStringLiteral("cadir")));
    QVERIFY(QFile::copy(m_certs.filePath(QStringLiteral("ca.pem")),
                        m_certs.filePath(QStringLiteral("cadir/ca.pem"))));
    QVERIFY(testtls::makeHashedFolder(m_certs.filePath(QStringLiteral("cadir"))));
    QVERIFY2(QSslSocket::supportsSsl(), "Qt's TLS backend is needed for the test server");

    m_startDir = QDir::currentPath();
    // The permissions of new files below assume the usual mask.
    ::umask(022);
}

void tst_clsDownload::cleanupTestCase()
{
    SetRetryWaitScaleForTests(0);
    m_servers.stop();
    // The end of its standard input is the sign for the script to finish; kill() is the fallback
    // when it has not done so within ten seconds.
    m_ftpServer.closeWriteChannel();
    if (!m_ftpServer.waitForFinished(10000))
        m_ftpServer.kill();
}

// Gives each row the same starting files, so that no row sees what an earlier one stored, replaced
// or gave other permissions.
void tst_clsDownload::init()
{
    // The new folder is made before the assignment destroys the old object, which removes the
    // former row's folder with its contents.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("logo.gif")), kBody));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("logo 1.gif")), kBody));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("folder/inside.gif")), kBody));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("big.bin")), bigBody()));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("empty.gif")), QByteArray()));
    // A FIFO nobody writes to: opening it for reading the usual way waits for ever.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {m_dir->filePath(QStringLiteral("pipe"))}),
             0);
    // The redirect leads to a file that exists and has content. If a download did follow it, the
    // row in remote_data() would store real bytes and fail, instead of failing for want of a file.
    m_servers.plain->setFileRedirect(
        QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("logo.gif"))).toEncoded());
    // The server outlives the row, so what it remembers of connections it has cut is dropped here;
    // otherwise a row's outcome could depend on the rows before it.
    m_servers.plain->forgetCuts();
}

// Runs after a failed row too. The checks return early from a test, so settings restored at the
// end of the test itself would then leak into the next row.
void tst_clsDownload::cleanup()
{
    QDir::setCurrent(m_startDir);
    // The switch holds for the whole process, and permissions() and longName() set it for their
    // row.
    vbase::SetNamedTemporariesForTests(false);
}

// The kind tells whose answer made the download fail: Http for a status that is no success, Source
// for a success that brought no bytes, Network for a transfer that did not come to a proper end,
// Certificate for a server that is not trusted.
void tst_clsDownload::remote_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("body");
    // What a failure reports as its kind.
    QTest::addColumn<FailureKind>("kind");

    QTest::newRow("200") << "http://127.0.0.1:{port}/ok" << true << kBody << FailureKind::None;
    QTest::newRow("200, a megabyte")
        << "http://127.0.0.1:{port}/big" << true << bigBody() << FailureKind::None;
    QTest::newRow("302 to 200") << "http://127.0.0.1:{port}/redirect" << true << kBody
                                << FailureKind::None;
    // The redirect's answer has a body too. The stored file must equal the second answer's body
    // exactly, so bytes of the first one in front of it would fail the row.
    QTest::newRow("302 with a page of its own, to 200")
        << "http://127.0.0.1:{port}/redirectbody" << true << bigBody() << FailureKind::None;
    // Together with the row of eleven redirects this pins the limit from both sides: /hop/10 is
    // followed to its end, /hop/11 is one too many.
    QTest::newRow("ten redirects")
        << "http://127.0.0.1:{port}/hop/10" << true << kBody << FailureKind::None;
    QTest::newRow("space in the address, sent encoded")
        << "http://127.0.0.1:{port}/o k" << true << kBody << FailureKind::None;
    QTest::newRow("upper-case scheme")
        << "HTTP://127.0.0.1:{port}/ok" << true << kBody << FailureKind::None;
    QTest::newRow("404") << "http://127.0.0.1:{port}/notfound" << false << QByteArray()
                         << FailureKind::Http;
    QTest::newRow("500") << "http://127.0.0.1:{port}/servererror" << false << QByteArray()
                         << FailureKind::Http;
    // The status is a success, yet there is nothing to store, so the failure is the source's and
    // not one of HTTP. The empty 200 and the empty ftp file are judged alike.
    QTest::newRow("204, no bytes")
        << "http://127.0.0.1:{port}/nocontent" << false << QByteArray() << FailureKind::Source;
    QTest::newRow("200 with an empty body")
        << "http://127.0.0.1:{port}/empty" << false << QByteArray() << FailureKind::Source;
    // 304 is below 400 but brings no content and names no other address, so a check for error
    // codes from 400 on would let it through.
    QTest::newRow("304, no resource")
        << "http://127.0.0.1:{port}/notmodified" << false << QByteArray() << FailureKind::Http;
    QTest::newRow("eleven redirects")
        << "http://127.0.0.1:{port}/hop/11" << false << QByteArray() << FailureKind::Network;
    QTest::newRow("redirect to a file: URL")
        << "http://127.0.0.1:{port}/tofile" << false << QByteArray() << FailureKind::Network;
    QTest::newRow("body cut short")
        << "http://127.0.0.1:{port}/short" << false << QByteArray() << FailureKind::Network;
    // With no code to judge, the answer is not valid HTTP at all, hence Network and not Http.
    QTest::newRow("status line without a code")
        << "http://127.0.0.1:{port}/nocode" << false << QByteArray() << FailureKind::Network;
    // Eleven digits do not fit into a 32-bit int, whose largest value, 2147483647, has ten; the
    // number must not wrap round into something that looks like a valid status.
    QTest::newRow("status line with an eleven-digit code")
        << "http://127.0.0.1:{port}/longcode" << false << QByteArray() << FailureKind::Network;
    QTest::newRow("connection refused")
        << "http://127.0.0.1:{closed}/ok" << false << QByteArray() << FailureKind::Network;
    QTest::newRow("untrusted certificate")
        << "https://127.0.0.1:{tls}/ok" << false << QByteArray() << FailureKind::Certificate;
    QTest::newRow("ftp") << "ftp://127.0.0.1:{ftp}/code.zip" << true << kBody << FailureKind::None;
    QTest::newRow("ftp, a megabyte")
        << "ftp://127.0.0.1:{ftp}/big.zip" << true << bigBody() << FailureKind::None;
    QTest::newRow("ftp, upper-case scheme")
        << "FTP://127.0.0.1:{ftp}/code.zip" << true << kBody << FailureKind::None;
    QTest::newRow("ftp, missing file")
        << "ftp://127.0.0.1:{ftp}/missing.zip" << false << QByteArray() << FailureKind::Network;
    QTest::newRow("ftp, empty file")
        << "ftp://127.0.0.1:{ftp}/empty.zip" << false << QByteArray() << FailureKind::Source;
    QTest::newRow("ftp, connection refused")
        << "ftp://127.0.0.1:{closed}/code.zip" << false << QByteArray() << FailureKind::Network;
}

// Fetches each address twice, once through Fetch(), which tells why it failed, and once through
// Get_File(), which answers with a bool. A failure has to be harmless both with and without a file
// under the target name.
void tst_clsDownload::remote()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QByteArray, body);
    QFETCH(FailureKind, kind);
    const QString target = m_dir->filePath(QStringLiteral("out.zip"));
    // Taken before anything is stored, so out.zip is not in this list; the sizes compared below
    // count on that.
    const QStringList before = entries(m_dir->path());

    // First into an empty place: a failure leaves nothing under the name.
    const ItemResult fetched = clsDownload().Fetch(expand(url), target);
    // The reason is read after a success as well: the kind must then be None and the text empty.
    // That is why text.isEmpty() is compared with ok itself, as a failure must have a text and a
    // success must not.
    const FailureReason failure = fetched.error();
    QCOMPARE(fetched.ok(), ok);
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.text.isEmpty(), ok);
    if (ok) {
        QCOMPARE(readAll(target), body);
        // Exactly one entry more, the target. A temporary file left beside it would make it two,
        // as entries() lists hidden names too, which killedMidTransfer() relies on.
        QCOMPARE(entries(m_dir->path()).size(), before.size() + 1);
    } else {
        QCOMPARE(entries(m_dir->path()), before);
    }

    // Then over an earlier good file, which a failure must not touch.
    QVERIFY(writeBytes(target, kEarlier));
    // After a success above, writeBytes() has put the earlier content over the downloaded file, so
    // a second download that stored nothing would be noticed.
    QCOMPARE(clsDownload().Get_File(expand(url), target), ok);
    QCOMPARE(readAll(target), ok ? body : kEarlier);
    // One more than before in either case: a success replaces the earlier file and a failure keeps
    // it.
    QCOMPARE(entries(m_dir->path()).size(), before.size() + 1);
}

// Each setting is written as NAME=value and split again in authorities(). The rows with two
// settings show which variable counts when they disagree.
void tst_clsDownload::authorities_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("ok");

    const QString server = QStringLiteral("server");
    const QString ca = QStringLiteral("{certs}/ca.pem");
    const QString other = QStringLiteral("{certs}/other.pem");
    QTest::newRow("no authority of the user's") << server << QStringList() << false;
    QTest::newRow("SSL_CERT_FILE names it") << server << QStringList{"SSL_CERT_FILE=" + ca} << true;
    QTest::newRow("SSL_CERT_DIR holds it")
        << server << QStringList{"SSL_CERT_DIR={certs}/cadir"} << true;
    QTest::newRow("CURL_CA_BUNDLE names it")
        << server << QStringList{"CURL_CA_BUNDLE=" + ca} << true;
    QTest::newRow("SSL_CERT_FILE names another")
        << server << QStringList{"SSL_CERT_FILE=" + other} << false;
    // Set but empty is not the same as unset: the variable exists, names nothing, and must not
    // make the server trusted.
    QTest::newRow("SSL_CERT_FILE empty") << server << QStringList{"SSL_CERT_FILE="} << false;
    QTest::newRow("SSL_CERT_FILE names a missing file")
        << server << QStringList{"SSL_CERT_FILE={certs}/missing.pem"} << false;
    // If the two files were simply added together, this row would succeed, since SSL_CERT_FILE
    // names the right authority. It fails because the other variable takes its place.
    QTest::newRow("CURL_CA_BUNDLE wins over SSL_CERT_FILE")
        << server << QStringList{"CURL_CA_BUNDLE=" + other, "SSL_CERT_FILE=" + ca} << false;
    QTest::newRow("CURL_CA_BUNDLE names it, SSL_CERT_FILE another")
        << server << QStringList{"CURL_CA_BUNDLE=" + ca, "SSL_CERT_FILE=" + other} << true;
    // Here the two do add up: the right authority in the folder is enough although the file names
    // a wrong one.
    QTest::newRow("SSL_CERT_DIR holds it, SSL_CERT_FILE another")
        << server << QStringList{"SSL_CERT_DIR={certs}/cadir", "SSL_CERT_FILE=" + other} << true;
    QTest::newRow("trusted, but the certificate names another address")
        << "elsewhere" << QStringList{"SSL_CERT_FILE=" + ca} << false;
}

// https from a server of the test's own, whose certificate an authority of
// the test's signed: stored only when the user's environment names that
// authority, the way the curl tool reads it.
void tst_clsDownload::authorities()
{
    QFETCH(QString, certificate);
    QFETCH(QStringList, environment);
    QFETCH(bool, ok);
    const char *const names[] = {"SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE"};
    // Used twice: before the row, so that the settings of whoever runs the tests do not decide the
    // outcome, and through the scope guard after it, also when a check returns early.
    const auto clear = [&] {
        for (const char *name : names)
            qunsetenv(name);
    };
    clear();
    const auto restore = qScopeGuard(clear);
    for (const QString &setting : environment) {
        // Split at the first equals sign, so a value may contain others. "SSL_CERT_FILE=" has it
        // at index 13, and mid(14) is then empty, which sets the variable to an empty value.
        const qsizetype equals = setting.indexOf(u'=');
        qputenv(setting.left(equals).toLatin1().constData(),
                expand(setting.mid(equals + 1)).toLocal8Bit());
    }
    // A null configuration would mean that the certificate or its key could not be used; the
    // handshake would then fail for a reason the row is not about, and the rows that expect a
    // failure would pass.
    const QSslConfiguration config = testtls::serverConfiguration(m_certs.path(), certificate);
    QVERIFY(!config.isNull());
    TestHttpServer server(config);
    QVERIFY(server.startListening());
    const QString url = QStringLiteral("https://127.0.0.1:%1/ok").arg(server.port());
    const QString target = m_dir->filePath(QStringLiteral("out.zip"));
    QVERIFY(writeBytes(target, kEarlier));
    // Unlike in remote(), the target is already there when the list is taken, so a success and a
    // failure must both leave the very same names.
    const QStringList before = entries(m_dir->path());

    QCOMPARE(clsDownload().Get_File(url, target), ok);
    QCOMPARE(readAll(target), ok ? kBody : kEarlier);
    QCOMPARE(entries(m_dir->path()), before);
    // The handshake failed where the download did: the request never came.
    QCOMPARE(server.requests(), ok ? 1 : 0);
}

void tst_clsDownload::sendsUserAgent()
{
    QVERIFY(clsDownload().Get_File(expand(QStringLiteral("http://127.0.0.1:{port}/ok")),
                                   m_dir->filePath(QStringLiteral("out.zip"))));
    // The server keeps the header of its latest request, so the download above has to have
    // succeeded, or an earlier test's header would be checked. Only the beginning is compared,
    // which leaves the rest of the header free to change; the whole header is the message on
    // failure.
    QVERIFY2(m_servers.plain->lastUserAgent().startsWith("Vantrel"),
             m_servers.plain->lastUserAgent());
}

void tst_clsDownload::localCopy_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("absolute path") << "{dir}/logo.gif" << kBody;
    QTest::newRow("absolute path with a space") << "{dir}/logo 1.gif" << kBody;
    QTest::newRow("file URL") << "file://{dir}/logo.gif" << kBody;
    QTest::newRow("file URL, percent-encoded") << "file://{dir}/logo%201.gif" << kBody;
    QTest::newRow("file URL naming localhost") << "file://localhost{dir}/logo.gif" << kBody;
    QTest::newRow("a megabyte") << "{dir}/big.bin" << bigBody();
}

void tst_clsDownload::localCopy()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, content);
    // Guards the test itself: with empty content the comparison below would say nothing about a
    // copy.
    QVERIFY(!content.isEmpty());
    const QString target = m_dir->filePath(QStringLiteral("copy.gif"));
    // A file is already there. Were a shorter source written over these 5000 bytes in place, a
    // tail of x would remain and the comparison would fail.
    QVERIFY(writeBytes(target, QByteArray(5000, 'x')));

    QVERIFY(clsDownload().Get_File(expand(source), target));
    QCOMPARE(readAll(target), content);
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("logo.gif"))), kBody);
}

// A link's relative target is resolved from the folder that holds the link. From dest,
// "../outside.zip" is therefore outside.zip in the test's folder, and "../missing.zip" a file that
// does not exist.
void tst_clsDownload::linkAtTarget_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("pointsTo");

    const QString web = QStringLiteral("http://127.0.0.1:{port}/ok");
    const QString local = QStringLiteral("{dir}/logo.gif");
    QTest::newRow("download, link to a file outside") << web << "../outside.zip";
    QTest::newRow("download, dangling link") << web << "../missing.zip";
    QTest::newRow("copy, link to a file outside") << local << "../outside.zip";
    QTest::newRow("copy, dangling link") << local << "../missing.zip";
}

// A link planted in the destination is replaced by the item itself; nothing
// is written where it pointed.
void tst_clsDownload::linkAtTarget()
{
    QFETCH(QString, source);
    QFETCH(QString, pointsTo);
    const QString outside = m_dir->filePath(QStringLiteral("outside.zip"));
    QVERIFY(writeBytes(outside, kEarlier));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dest")));
    const QString target = m_dir->filePath(QStringLiteral("dest/out.zip"));
    QVERIFY(QFile::link(pointsTo, target));

    QVERIFY(clsDownload().Get_File(expand(source), target));
    // Asked of the link itself. Reading the target alone would not do, because a read follows the
    // link and would find the right bytes in the wrong file.
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(readAll(target), kBody);
    QCOMPARE(readAll(outside), kEarlier);
    // Writing through the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("missing.zip"))));
    // The one name in the folder is the item's, so no temporary file is left either.
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("dest"))),
             QStringList{QStringLiteral("out.zip")});
}

// Sources that must be turned down before anything is sent or stored. Where an address could work,
// it leads to something real, so that the row fails if the source is accepted after all.
void tst_clsDownload::rejectedSource_data()
{
    QTest::addColumn<QString>("source");

    QTest::newRow("empty") << "";
    QTest::newRow("javascript:") << "javascript:alert(1)";
    QTest::newRow("data:") << "data:text/plain,hello";
    // The curl library knows gopher: and dict:, so these have to be refused by their scheme. The
    // port is that of the running server, which an attempt would reach.
    QTest::newRow("gopher:") << "gopher://127.0.0.1:{port}/ok";
    QTest::newRow("dict:") << "dict://127.0.0.1:{port}/ok";
    QTest::newRow("http without a host") << "http://";
    QTest::newRow("space in the scheme") << "ht tp://127.0.0.1:{port}/ok";
    QTest::newRow("unclosed address bracket") << "http://[::1:{port}/ok";
    QTest::newRow("plain words") << "not a link";
    // These relative names do exist in the folder that rejectedSource() makes current, so they
    // must be refused for being relative and not for being missing.
    QTest::newRow("relative path") << "logo.gif";
    QTest::newRow("relative path in a folder") << "folder/inside.gif";
    QTest::newRow("relative file: URL") << "file:logo.gif";
    // The path behind the host exists on this machine. Dropping the host and opening the path
    // would succeed, and so fail the row.
    QTest::newRow("file URL naming another host") << "file://otherhost{dir}/logo.gif";
    QTest::newRow("missing local file") << "{dir}/nothing.gif";
    QTest::newRow("folder as source") << "{dir}/folder";
    QTest::newRow("empty file") << "{dir}/empty.gif";
    // Opening this one blocks until a writer comes, so the kind of file has to be found out
    // without waiting in the open call.
    QTest::newRow("FIFO without a writer") << "{dir}/pipe";
    QTest::newRow("FIFO as a file URL") << "file://{dir}/pipe";
    // Reading it never comes to an end, so without a refusal the copy would go on until the disk
    // is full.
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("empty device") << "/dev/null";
    // Files the kernel makes up as they are read: some never end, some change
    // the system by being read.
    QTest::newRow("proc file") << "/proc/version";
    QTest::newRow("proc file of this process") << "/proc/self/status";
    QTest::newRow("proc file as a file URL") << "file:///proc/self/status";
    // Only where this system has them.
    const struct
    {
        const char *tag;
        const char *path;
    } pseudo[] = {
        {"sysfs file", "/sys/kernel/uevent_seqnum"},
        {"sysfs file of a device", "/sys/devices/system/cpu/online"},
        {"debugfs file", "/sys/kernel/debug/sched_features"},
        {"tracefs file", "/sys/kernel/tracing/trace_pipe"},
        {"tracefs file under debugfs", "/sys/kernel/debug/tracing/trace_pipe"},
    };
    for (const auto &file : pseudo) {
        // isFile() asks for the file's status and does not read it, which matters for files that
        // change or wait when read. It is also false where the path cannot be reached, so a system
        // without these files, or a user who may not enter the folder, gets no such row.
        if (QFileInfo(QString::fromLatin1(file.path)).isFile())
            QTest::newRow(file.tag) << QString::fromLatin1(file.path);
    }
}

void tst_clsDownload::rejectedSource()
{
    QFETCH(QString, source);
    // Relative names would find these files if they were taken from here.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const QStringList before = entries(m_dir->path());
    // Compared after both attempts: a rejected source must not have caused a request, not even one
    // whose answer was thrown away.
    const int requests = m_servers.plain->requests();

    const QString target = m_dir->filePath(QStringLiteral("out.gif"));
    const ItemResult fetched = clsDownload().Fetch(expand(source), target);
    const FailureReason failure = fetched.error();
    QVERIFY(!fetched);
    // The kind is the same for all rows, whether the address is malformed, the scheme is refused
    // or the file is unsuitable.
    QCOMPARE(failure.kind, FailureKind::Source);
    QVERIFY(!failure.text.isEmpty());
    QCOMPARE(entries(m_dir->path()), before);
    QCOMPARE(m_servers.plain->requests(), requests);

    // An earlier file under the name stays as it was.
    QVERIFY(writeBytes(target, kEarlier));
    QVERIFY(!clsDownload().Get_File(expand(source), target));
    QCOMPARE(readAll(target), kEarlier);
    QCOMPARE(m_servers.plain->requests(), requests);
}

// The sources are good, so a failure can come from the target alone. Each kind of bad target is
// tried with a download and with a local copy.
void tst_clsDownload::unusableTarget_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");

    const QString web = QStringLiteral("http://127.0.0.1:{port}/ok");
    const QString local = QStringLiteral("{dir}/logo.gif");
    QTest::newRow("download, missing folder") << web << "{dir}/missing/out.zip";
    QTest::newRow("download, folder as target") << web << "{dir}/folder";
    // expand() leaves the empty text empty, so the download is really given no name.
    QTest::newRow("download, empty target") << web << "";
    QTest::newRow("copy, missing folder") << local << "{dir}/missing/out.gif";
    QTest::newRow("copy, folder as target") << local << "{dir}/folder";
    QTest::newRow("copy, empty target") << local << "";
}

void tst_clsDownload::unusableTarget()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    const QStringList before = entries(m_dir->path());

    const ItemResult fetched = clsDownload().Fetch(expand(source), expand(target));
    const FailureReason failure = fetched.error();
    QVERIFY(!fetched);
    QCOMPARE(failure.kind, FailureKind::Target);
    QVERIFY(!failure.text.isEmpty());
    QCOMPARE(entries(m_dir->path()), before);
    // The listing of the test's folder names "folder" but not what is in it, so its contents are
    // compared separately: a folder given as the target must be neither replaced nor written into.
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("folder"))),
             QStringList{QStringLiteral("inside.gif")});
}

// All sources deliver bigBody(), so the expected numbers are the same and just the way there
// differs: a redirect, another protocol, a local copy, or a connection that breaks off.
void tst_clsDownload::progress_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("total");
    // How often the download had to start over from the first byte.
    QTest::addColumn<int>("startsOver");

    const qint64 big = bigBody().size();
    QTest::newRow("download") << "http://127.0.0.1:{port}/big" << big << big << 0;
    QTest::newRow("download behind a redirect with a page of its own")
        << "http://127.0.0.1:{port}/redirectbody" << big << big << 0;
    QTest::newRow("ftp") << "ftp://127.0.0.1:{ftp}/big.zip" << big << big << 0;
    QTest::newRow("copy") << "{dir}/big.bin" << big << big << 0;
    // The ETag lets the second request ask for the rest on condition that the file is unchanged,
    // so the bytes already received still count and nothing starts over.
    QTest::newRow("download resumed after its connection broke off")
        << "http://127.0.0.1:{port}/cut/etag" << big << big << 0;
    // Without a validator there is no telling whether the rest would belong to the same file, so
    // the first part is given up.
    QTest::newRow("download started over: no validator")
        << "http://127.0.0.1:{port}/cut/none" << big << big << 1;
    // The client asks for a range but is answered with 200 and the whole body. Appending that to
    // the first part would store its beginning twice, so the count goes back to zero.
    QTest::newRow("download started over: the server sent all of it again")
        << "http://127.0.0.1:{port}/cut/range200" << big << big << 1;
}

// The reports count up to the whole size, never back unless the download
// starts over (and says so), with the total when it is known and never
// another's.
void tst_clsDownload::progress()
{
    QFETCH(QString, source);
    QFETCH(qint64, size);
    QFETCH(qint64, total);
    QFETCH(int, startsOver);
    QList<TransferProgress> reports;
    clsDownload download;
    // The function keeps a reference to the list, which is declared before the download and so
    // outlives it.
    download.setProgressFunction([&](const TransferProgress &now) { reports.append(now); });

    QVERIFY(download.Get_File(expand(source), m_dir->filePath(QStringLiteral("out.bin"))));
    QVERIFY(!reports.isEmpty());
    // The first report comes before any byte has been stored, which gives a display something to
    // show at once.
    QCOMPARE(reports.first().bytesDone, 0);
    for (qsizetype i = 1; i < reports.size(); ++i) {
        const TransferProgress &before = reports.at(i - 1);
        const TransferProgress &now = reports.at(i);
        // Compares each report with the one before. The count of starts may stay or rise by one,
        // and bytesDone may fall only where it rises: 500 bytes followed by 0 passes if startsOver
        // went from 0 to 1, and fails if it stayed at 0.
        QVERIFY(now.startsOver == before.startsOver || now.startsOver == before.startsOver + 1);
        if (now.startsOver == before.startsOver)
            QVERIFY(now.bytesDone >= before.bytesDone);
    }
    for (const TransferProgress &report : reports) {
        // -1 stands for a total that is not known yet. Any other number must be the item's own
        // size, so the length of a redirect's page may not show up here.
        QVERIFY(report.bytesTotal == -1 || report.bytesTotal == total);
        QVERIFY(report.bytesDone <= size);
    }
    // The last report has to be the complete one, or a display would stay short of the end after a
    // success.
    QCOMPARE(reports.last().bytesDone, size);
    QCOMPARE(reports.last().bytesTotal, total);
    QCOMPARE(reports.last().startsOver, startsOver);
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("out.bin"))), bigBody());
}

// The second column is the flag's value when the transfer begins. Where it is false, the progress
// function sets the flag once the first bytes have come.
void tst_clsDownload::cancelled_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("beforeStart");

    QTest::newRow("download, before it starts") << "http://127.0.0.1:{port}/big" << true;
    QTest::newRow("copy, before it starts") << "{dir}/big.bin" << true;
    QTest::newRow("download that never ends") << "http://127.0.0.1:{port}/slow" << false;
    QTest::newRow("download, after its first bytes") << "http://127.0.0.1:{port}/big" << false;
    QTest::newRow("copy, after its first bytes") << "{dir}/big.bin" << false;
}

// A cancelled transfer fails and leaves the folder as it was: the earlier
// file kept, no temporary file.
void tst_clsDownload::cancelled()
{
    QFETCH(QString, source);
    QFETCH(bool, beforeStart);
    const QString target = m_dir->filePath(QStringLiteral("out.zip"));
    QVERIFY(writeBytes(target, kEarlier));
    const QStringList before = entries(m_dir->path());
    const int requests = m_servers.plain->requests();

    // The download is given the address of this flag and looks at it while it runs, so the flag is
    // declared first and outlives it.
    std::atomic<bool> cancel{beforeStart};
    clsDownload download;
    download.setCancelFlag(&cancel);
    // Cancels from within the transfer itself. The opening report with 0 bytes does not set the
    // flag, so the transfer has really begun when it is stopped; for /slow this is what makes it
    // end.
    download.setProgressFunction([&](const TransferProgress &now) {
        if (now.bytesDone > 0)
            cancel = true;
    });
    const ItemResult fetched = download.Fetch(expand(source), target);
    const FailureReason failure = fetched.error();
    QVERIFY(!fetched);
    // The whole reason is compared, text included, so a cancelled transfer cannot be taken for a
    // broken connection or a bad source.
    QCOMPARE(failure, (FailureReason{FailureKind::Cancelled, QStringLiteral("cancelled")}));
    QCOMPARE(readAll(target), kEarlier);
    QCOMPARE(entries(m_dir->path()), before);
    // With the flag set from the start nothing may be sent. In the other rows a download has made
    // its request by the time it is cancelled, so there is nothing to compare.
    if (beforeStart)
        QCOMPARE(m_servers.plain->requests(), requests);
}

// The expected mode keeps what the source allows, less what the umask of 022 or an earlier file
// withholds. For 0666 that is 0666 without 022, which is 0644; for 0644 over an earlier 0600 it is
// 0600.
void tst_clsDownload::permissions_data()
{
    QTest::addColumn<int>("sourceMode");
    // The permissions of an earlier file under the target name; 0: none there.
    QTest::addColumn<int>("earlierMode");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("stored");

    QTest::newRow("private source") << 0600 << 0 << false << 0600;
    QTest::newRow("private source, named temporary") << 0600 << 0 << true << 0600;
    QTest::newRow("source for the group") << 0640 << 0 << false << 0640;
    QTest::newRow("source for everyone") << 0644 << 0 << false << 0644;
    QTest::newRow("source for everyone, wider than new files") << 0666 << 0 << false << 0644;
    // Its owner may still replace or edit the copy.
    QTest::newRow("read-only source") << 0400 << 0 << false << 0600;
    // The wider mode of the file being replaced must not carry over to the private content: 0600
    // over 0644 stays 0600.
    QTest::newRow("private source over a file for everyone") << 0600 << 0644 << false << 0600;
    QTest::newRow("private source over a file for everyone, named temporary")
        << 0600 << 0644 << true << 0600;
    QTest::newRow("source for everyone over a private file") << 0644 << 0600 << false << 0600;
}

// A copy is never readable by more people than its source.
void tst_clsDownload::permissions()
{
    QFETCH(int, sourceMode);
    QFETCH(int, earlierMode);
    QFETCH(bool, named);
    QFETCH(int, stored);
    // Chooses between the two ways of writing the temporary file, as each has to arrive at the
    // right mode by itself; cleanup() switches it back.
    vbase::SetNamedTemporariesForTests(named);
    const QString source = m_dir->filePath(QStringLiteral("logo.gif"));
    QVERIFY(::chmod(QFile::encodeName(source).constData(), mode_t(sourceMode)) == 0);
    const QString target = m_dir->filePath(QStringLiteral("copy.gif"));
    // 0 cannot be meant as a mode here, so it serves as the sign that nothing is under the target
    // name.
    if (earlierMode != 0) {
        QVERIFY(writeBytes(target, kEarlier));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(earlierMode)) == 0);
    }

    QVERIFY(clsDownload().Get_File(source, target));
    QCOMPARE(readAll(target), kBody);
    struct stat info
    {
    };
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    // st_mode also holds the file's type. The mask keeps the permission bits with setuid, setgid
    // and sticky: 0100644 becomes 0644.
    QCOMPARE(int(info.st_mode & 07777), stored);
}

void tst_clsDownload::longName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("named");

    const QString web = QStringLiteral("http://127.0.0.1:{port}/ok");
    const QString local = QStringLiteral("{dir}/logo.gif");
    // 251 letters and the four characters of ".zip" make 255 bytes, the longest name common Linux
    // file systems take.
    const QString ascii = QString(251, u'n') + QStringLiteral(".zip");
    // 127 letters of two bytes each and one of one byte: 255 bytes.
    const QString utf8 = QString(127, QChar(0xE9)) + u'x';
    // Twelve rows: three items, each with and without an earlier file and with both kinds of
    // temporary. A named temporary adds a dot, a marker and numbers to the item's name, which do
    // not fit beside 255 bytes, so the name has to be shortened for it; with two-byte letters a
    // cut by bytes can fall inside a letter.
    for (const bool named : {false, true}) {
        const char *how = named ? ", named temporary" : "";
        for (const bool earlier : {false, true}) {
            const char *over = earlier ? ", over an earlier file" : "";
            QTest::addRow("download, 255 bytes%s%s", over, how) << web << ascii << earlier << named;
            QTest::addRow("copy, 255 bytes%s%s", over, how) << local << ascii << earlier << named;
            QTest::addRow("copy, 255 bytes of UTF-8%s%s", over, how)
                << local << utf8 << earlier << named;
        }
    }
}

// Every name the file system takes is stored, and no temporary file stays.
void tst_clsDownload::longName()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(bool, earlier);
    QFETCH(bool, named);
    // The limit is in bytes of the encoded name, not in characters: the UTF-8 name has 128
    // characters but 255 bytes.
    QCOMPARE(QFile::encodeName(name).size(), 255);
    vbase::SetNamedTemporariesForTests(named);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dest")));
    const QString dest = m_dir->filePath(QStringLiteral("dest"));
    const QString target = dest + u'/' + name;
    // The earlier file is written only in the rows that ask for one. If a name this long cannot be
    // created even directly, the row says nothing about the download and is skipped.
    if (earlier && !writeBytes(target, kEarlier))
        QSKIP("this file system does not take names of 255 bytes");

    QVERIFY(clsDownload().Get_File(expand(source), target));
    QCOMPARE(readAll(target), kBody);
    QCOMPARE(entries(dest), QStringList{name});
}

void tst_clsDownload::killedMidTransfer_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("earlier");

    const QString web = QStringLiteral("http://127.0.0.1:{port}/slow");
    // Larger than one step of the copy, so that the copy stops halfway.
    const QString local = QStringLiteral("{dir}/huge.bin");
    for (const bool named : {false, true}) {
        const char *how = named ? "named temporary" : "unnamed temporary";
        for (const bool earlier : {false, true}) {
            const char *over = earlier ? ", over an earlier file" : "";
            QTest::addRow("download, %s%s", how, over) << web << named << earlier;
            QTest::addRow("copy, %s%s", how, over) << local << named << earlier;
        }
    }
}

// A process killed halfway through a transfer leaves nothing under a name
// that looks like a real file: an unnamed temporary leaves nothing at all, a
// named one a hidden file that says what it is and whose it was, which the
// clean-up of stale temporaries then removes.
void tst_clsDownload::killedMidTransfer()
{
    QFETCH(QString, source);
    QFETCH(bool, named);
    QFETCH(bool, earlier);
    // 40 << 20 is 41943040 bytes, or 40 MiB.
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("huge.bin")), QByteArray(40 << 20, 'h')));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dest")));
    const QString dest = m_dir->filePath(QStringLiteral("dest"));
    const QString target = dest + QStringLiteral("/Item.zip");
    if (earlier)
        QVERIFY(writeBytes(target, kEarlier));
    const QStringList before = entries(dest);

    QProcess child;
    QStringList arguments{expand(source), target};
    // SetNamedTemporariesForTests() acts on the process that calls it, so the child has to be told
    // by an argument.
    if (named)
        arguments << QStringLiteral("named");
    child.start(QStringLiteral(KILLEDFETCH), arguments);
    QVERIFY(child.waitForStarted());
    // Noted while the child lives, because processId() gives 0 once it has ended; the pattern
    // below needs the number.
    const qint64 pid = child.processId();
    QByteArray output;
    // Adds to what was read before on each try, as "started" may arrive in pieces. After it the
    // child is inside the transfer, so the kill does not come too early.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("started"),
                             testlimit::untilTheTestEnds());
    // Sends SIGKILL, which a process cannot catch, so the child has no chance to tidy up after
    // itself.
    child.kill();
    // Also collects the ended child. Until then its process id would still exist, and the clean-up
    // below could take the writer for a running one.
    QVERIFY(child.waitForFinished());
    // Shows that the kill ended it. A child that had finished its transfer by itself would make
    // the rest of the test meaningless.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    if (earlier)
        QCOMPARE(readAll(target), kEarlier);
    const QStringList left = entries(dest);
    // The system drops a file without a name when the last process that holds it open ends, so the
    // folder must look untouched.
    if (!named) {
        QCOMPARE(left, before);
        return;
    }
    QCOMPARE(left.size(), before.size() + 1);
    QString partial;
    // The temporary is found by being new, not by its form, so one with an unexpected name is
    // still caught and shown by the check that follows.
    for (const QString &name : left) {
        if (!before.contains(name))
            partial = name;
    }
    // The parts after the marker are twelve hex digits for where it was written, the writer's
    // process id and six random-looking characters. For process 4321 the end could read
    // 0123456789ab-4321-aB3xY9.
    const QRegularExpression form(
        QStringLiteral("^\\.Item\\.zip\\.vantrel-partial-[0-9a-f]{12}-%1-[A-Za-z0-9]{6}$")
            .arg(pid));
    QVERIFY2(form.match(partial).hasMatch(), qPrintable(partial));

    // The count is of files removed. The name holds the id of a process that has ended here, so
    // the file may go at once, and an earlier Item.zip stays.
    QCOMPARE(vbase::RemoveStaleTemporaries(dest), 1);
    QCOMPARE(entries(dest), before);
}

namespace {

// Who left a temporary in the folder, for staleTemporaries.
enum class Writer
{
    KilledHere,       // a process of this namespace, killed halfway
    RunningHere,      // a process of this namespace, still writing
    RunningElsewhere, // a process of another process namespace, still writing
    OtherMachine,     // a name naming another machine, written now
    OtherMachineOld,  // the same, untouched for two days
    EarlierForm,      // a name without a machine, as earlier versions wrote them
    EarlierFormOld,   // the same, untouched for two days
};

// The arguments that run a program in a process namespace of its own, within a
// user namespace so that no privilege is needed.
const QStringList otherNamespace{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                 QStringLiteral("--pid"), QStringLiteral("--fork"),
                                 QStringLiteral("--kill-child")};

} // namespace

void tst_clsDownload::staleTemporaries_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("scannedElsewhere"); // by a strip in another process namespace
    QTest::addColumn<bool>("removed");

    QTest::newRow("killed, cleaned here") << Writer::KilledHere << false << true;
    // The same file as in the row above, but the one who looks cannot tell whether that process id
    // is alive in another namespace, so it has to stay.
    QTest::newRow("killed, cleaned in another namespace") << Writer::KilledHere << true << false;
    QTest::newRow("running, cleaned here") << Writer::RunningHere << false << false;
    QTest::newRow("running, cleaned in another namespace") << Writer::RunningHere << true << false;
    QTest::newRow("running in another namespace, cleaned here")
        << Writer::RunningElsewhere << false << false;
    // The pairs written now and two days ago differ in age alone. As the writer cannot be checked,
    // the time of the last write decides.
    QTest::newRow("another machine's, written now") << Writer::OtherMachine << false << false;
    QTest::newRow("another machine's, untouched for two days")
        << Writer::OtherMachineOld << false << true;
    QTest::newRow("earlier form, written now") << Writer::EarlierForm << false << false;
    QTest::newRow("earlier form, untouched for two days")
        << Writer::EarlierFormOld << false << true;
}

// A folder without unnamed files may be shared with other machines and other
// process namespaces, whose process ids say nothing here: the clean-up of a
// strip's start removes only what this machine and namespace can vouch for
// (a process of its own that has ended), and anyone else's only once nobody
// has written it for a day.
void tst_clsDownload::staleTemporaries()
{
    QFETCH(Writer, writer);
    QFETCH(bool, scannedElsewhere);
    QFETCH(bool, removed);
    const bool needsNamespace = scannedElsewhere || writer == Writer::RunningElsewhere;
    // Tries the command with a program that does nothing. A result other than 0 covers a system
    // that forbids such namespaces as well as one without the command.
    if (needsNamespace &&
        QProcess::execute(QStringLiteral("unshare"),
                          otherNamespace + QStringList{QStringLiteral("true")}) != 0)
        QSKIP("no process namespace can be made here");
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("huge.bin")), QByteArray(40 << 20, 'h')));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dest")));
    const QString dest = m_dir->filePath(QStringLiteral("dest"));

    QProcess child;
    // Needed because the running rows leave their child at work until the end, and a failing check
    // returns early. In rows that start no child both calls have nothing to do. With --kill-child,
    // ending unshare also ends the program it runs.
    const auto cleanUp = qScopeGuard([&] {
        child.kill();
        child.waitForFinished();
    });
    switch (writer) {
    case Writer::KilledHere:
    case Writer::RunningHere:
    case Writer::RunningElsewhere: {
        // The temporary has to be a named one, since an unnamed file has no entry in the folder
        // that a clean-up could find.
        QStringList arguments{m_dir->filePath(QStringLiteral("huge.bin")),
                              dest + QStringLiteral("/Item.zip"), QStringLiteral("named")};
        if (writer == Writer::RunningElsewhere)
            child.start(QStringLiteral("unshare"),
                        otherNamespace + QStringList{QStringLiteral(KILLEDFETCH)} + arguments);
        else
            child.start(QStringLiteral(KILLEDFETCH), arguments);
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("started"),
                                 20000);
        // In the other two rows the child goes on writing while the folder is cleaned, which is
        // what has to protect its file.
        if (writer == Writer::KilledHere) {
            child.kill();
            QVERIFY(child.waitForFinished());
        }
        break;
    }
    case Writer::OtherMachine:
    case Writer::OtherMachineOld:
    case Writer::EarlierForm:
    case Writer::EarlierFormOld: {
        const bool other = writer == Writer::OtherMachine || writer == Writer::OtherMachineOld;
        // Process 2 is never this test's own.
        const QString name = other
                                 ? QStringLiteral(".Item.zip.vantrel-partial-0123456789ab-2-abcdef")
                                 : QStringLiteral(".Item.zip.vantrel-partial-2-abcdef");
        QVERIFY(writeBytes(dest + u'/' + name, "part"));
        if (writer == Writer::OtherMachineOld || writer == Writer::EarlierFormOld) {
            QFile file(dest + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Two days are clearly more than the one day after which an unknown writer's file
            // counts as abandoned, so the exact moment of the test does not matter.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                     QFileDevice::FileModificationTime));
        }
        break;
    }
    }
    const QStringList before = entries(dest);
    // Makes sure that the one thing to clean is a temporary; otherwise the rows that expect
    // nothing to be removed would pass for an empty folder.
    QCOMPARE(before.size(), 1);
    QVERIFY(before.first().contains(QLatin1String(".vantrel-partial-")));

    // A value that no clean-up returns, so a count that was not filled in cannot pass for an
    // answer.
    int count = -1;
    if (scannedElsewhere) {
        // The folder is the same, but the scan runs as a program in another process namespace and
        // prints how many files it removed.
        QProcess scan;
        scan.start(QStringLiteral("unshare"),
                   otherNamespace + QStringList{QStringLiteral(STALESCAN), dest});
        QVERIFY(scan.waitForFinished(30000));
        QCOMPARE(scan.exitCode(), 0);
        count = scan.readAllStandardOutput().trimmed().toInt();
    } else {
        count = vbase::RemoveStaleTemporaries(dest);
    }
    QCOMPARE(count, removed ? 1 : 0);
    // Where the file must stay, the list also shows that it kept its name.
    QCOMPARE(entries(dest), removed ? QStringList() : before);
}

void tst_clsDownload::missingModule_data()
{
    QTest::addColumn<bool>("byName"); // started as a launcher does, from a planted folder

    QTest::newRow("started by its path") << false;
    QTest::newRow("started by its bare name, from a folder with modules planted in it") << true;
}

// A program whose download module is missing fails every download, saying
// so, and still copies local files, which need no module. It looks for the
// module beside its executable and in the installed library folder, and
// nowhere else: a folder it is started from that holds libraries under the
// module's names is never searched, and none of them is loaded.
void tst_clsDownload::missingModule()
{
    QFETCH(bool, byName);

    const QString program = QStringLiteral(GETFILE);
    const QString programFolder = QFileInfo(program).absolutePath();
    // The condition the test rests on: with a module beside the program the download would simply
    // work.
    QVERIFY(QDir(programFolder).entryList({QStringLiteral("*curlfetch*")}).isEmpty());
    const QString current = m_dir->filePath(QStringLiteral("current"));
    QVERIFY(QDir().mkpath(current));
    const QString marker = m_dir->filePath(QStringLiteral("planted-loaded"));
    // First proves that a planted library does leave its mark when it is loaded; without that, a
    // missing mark at the end would prove nothing. The mark of this trial is then removed, and
    // remove() succeeding confirms that it was there.
    QVERIFY(planted::leavesMarker(m_dir->path(), marker));
    QVERIFY(QFile::remove(marker));
    QVERIFY(planted::plantIn(current));
    const int requests = m_servers.plain->requests();
    // Runs the program once and returns the lines it printed. A timeout or an exit code other than
    // 0 gives a single line, "did not run", which matches none of the results expected below.
    const auto run = [&](const QString &source, const QString &target) {
        QProcess getfile;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Tells the planted libraries where to leave their mark; the program inherits it in both
        // ways of starting.
        env.insert(QLatin1String(planted::kMarkerVariable), marker);
        if (byName) {
            startbyname::start(getfile, programFolder, QFileInfo(program).fileName(),
                               {expand(source), target}, current, env);
        } else {
            getfile.setProcessEnvironment(env);
            getfile.start(program, {expand(source), target});
        }
        if (!getfile.waitForFinished(30000) || getfile.exitCode() != 0)
            return QStringList{QStringLiteral("did not run")};
        return QString::fromUtf8(getfile.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };

    const QString zip = m_dir->filePath(QStringLiteral("out.zip"));
    const QStringList failed = run(QStringLiteral("http://127.0.0.1:{port}/ok"), zip);
    // A failure is printed as two lines, the number of its kind and its text; a success as the one
    // line "stored".
    QCOMPARE(failed.size(), 2);
    QCOMPARE(failed.at(0), QString::number(int(FailureKind::Module)));
    const QString &reason = failed.at(1);
    QVERIFY2(reason.startsWith(QLatin1String("the download module cannot be loaded: ")),
             qPrintable(reason));
    // The text names the places that were searched, so it serves as evidence: the program's own
    // folder has to be among them and the folder it was started from must not.
    QVERIFY2(reason.contains(programFolder + QStringLiteral("/vantrel_curlfetch")),
             qPrintable(reason));
    QVERIFY2(!reason.contains(current), qPrintable(reason));
    // The marker's content is also the message on failure, so a library that was loaded shows up
    // in the log.
    QVERIFY2(planted::loads(marker).isEmpty(), qPrintable(planted::loads(marker)));
    QVERIFY(!QFileInfo::exists(zip));
    QCOMPARE(m_servers.plain->requests(), requests);

    const QString gif = m_dir->filePath(QStringLiteral("copy.gif"));
    // The same program, started in the same way, must still copy: a local source may not depend on
    // the module.
    QCOMPARE(run(QStringLiteral("{dir}/logo.gif"), gif), QStringList{QStringLiteral("stored")});
    QCOMPARE(readAll(gif), kBody);
}

void tst_clsDownload::jobOnKernels_data()
{
    // How the job's process sees Landlock: as the kernel has it (""), as on
    // a kernel without it ("absent") or as one that cannot confine ("broken").
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("source");
    // "stored", or the failure's kind and text, as jobfetch prints them.
    QTest::addColumn<QStringList>("printed");

    const QStringList stored{QStringLiteral("stored")};
    // Built from strerror() and not spelled out, so it matches the wording of the C library the
    // job runs with.
    const QStringList refused{QString::number(int(FailureKind::Confinement)),
                              QStringLiteral("cannot confine the transfer: ") +
                                  QString::fromLocal8Bit(std::strerror(EPERM))};
    const QString web = QStringLiteral("http://127.0.0.1:{port}/ok");
    const QString local = QStringLiteral("{dir}/logo.gif");
    QTest::newRow("download, Landlock as the kernel has it") << "" << web << stored;
    QTest::newRow("copy, Landlock as the kernel has it") << "" << local << stored;
    QTest::newRow("download, no Landlock") << "absent" << web << stored;
    QTest::newRow("copy, no Landlock") << "absent" << local << stored;
    QTest::newRow("download, Landlock that cannot confine") << "broken" << web << refused;
    QTest::newRow("copy, Landlock that cannot confine") << "broken" << local << refused;
}

// A job, as the window runs each item, stores its item where the kernel
// confines its thread and, just as it always did, where the kernel has no
// Landlock; where the kernel offers Landlock but the thread cannot be
// confined, it fails before it touches the source, and the earlier file stays.
void tst_clsDownload::jobOnKernels()
{
    QFETCH(QString, kernel);
    QFETCH(QString, source);
    QFETCH(QStringList, printed);
    // Where the kernel offers no Landlock, the "broken" case would look to the job just like
    // "absent", and it would store the item instead of failing.
    if (kernel == QLatin1String("broken") && !vbase::ThreadWriteConfinementOffered())
        QSKIP("the kernel offers no Landlock that could fail to confine");

    const QString dest = m_dir->filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(dest));
    const QString target = dest + QStringLiteral("/Item.zip");
    QVERIFY(writeBytes(target, kEarlier));
    const int requests = m_servers.plain->requests();
    QProcess job;
    job.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments{expand(source), target};
    // NOLANDLOCK takes the kind of kernel to imitate, then the program and its arguments. With the
    // empty kind the job is started directly and meets the kernel as it is.
    if (kernel.isEmpty())
        job.start(QStringLiteral(JOBFETCH), arguments);
    else
        job.start(QStringLiteral(NOLANDLOCK),
                  QStringList{kernel, QStringLiteral(JOBFETCH)} + arguments);
    QVERIFY(job.waitForFinished(30000));
    QCOMPARE(job.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(job.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
             printed);
    // Derived from the expected output, so the checks of the file and of the requests follow the
    // same expectation as the printed lines.
    const bool ok = printed == QStringList{QStringLiteral("stored")};
    QCOMPARE(readAll(target), ok ? kBody : kEarlier);
    // Holds for success and failure alike, because the earlier file had this name already; a
    // temporary file would show up as a second entry.
    QCOMPARE(entries(dest), QStringList{QStringLiteral("Item.zip")});
    if (!ok)
        QCOMPARE(m_servers.plain->requests(), requests);
}

// Creates an application object without a GUI, so the tests need no display. The .moc include
// after it is needed because a class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_clsDownload)
#include "tst_clsDownload.moc"
