#include "atomicfile.h"
#include "modSaveTextFile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// The text writer: the exact bytes on disk, replacement of the earlier file,
// and failures that leave the folder as it was.
class tst_modSaveTextFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exactBytes_data();
    void exactBytes();
    void replacesLongerFile();
    void permissions();
    void linkAtTarget_data();
    void linkAtTarget();
    void failure_data();
    void failure();
    void failedWriteKeepsEarlierFile();
    void inSteps_data();
    void inSteps();
    void longName_data();
    void longName();
    void followedToSpecialFile_data();
    void followedToSpecialFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;

} // namespace

void tst_modSaveTextFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_modSaveTextFile::exactBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty text") << QString() << QByteArray("\r\n");
    QTest::newRow("one line") << "abc" << QByteArray("abc\r\n");
    QTest::newRow("ends in CR LF") << "abc\r\n" << QByteArray("abc\r\n\r\n");
    QTest::newRow("inner line breaks as they stand")
        << "a\nb\rc\r\nd" << QByteArray("a\nb\rc\r\nd\r\n");
    QTest::newRow("non-ASCII as UTF-8, no byte-order mark")
        << QString::fromUtf8("Caf\u00e9 \u20ac \U0001F600")
        << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\r\n");
}

void tst_modSaveTextFile::exactBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir->filePath(QStringLiteral("about.txt"));

    QVERIFY(SaveTextFile(text, path));
    QCOMPARE(readAll(path), bytes);
    // Only the target remains: no temporary file is left beside it.
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("about.txt")});
}

void tst_modSaveTextFile::replacesLongerFile()
{
    const QString path = m_dir->filePath(QStringLiteral("about.txt"));
    QVERIFY(writeBytes(path, QByteArray(4096, 'x')));

    QVERIFY(SaveTextFile(QStringLiteral("short"), path));
    QCOMPARE(readAll(path), QByteArray("short\r\n"));
}

void tst_modSaveTextFile::permissions()
{
    // A new file gets the permissions any new file gets here, not the private
    // ones of a temporary file.
    const QString reference = m_dir->filePath(QStringLiteral("reference.txt"));
    QVERIFY(writeBytes(reference, "x"));
    const QString created = m_dir->filePath(QStringLiteral("created.txt"));
    QVERIFY(SaveTextFile(QStringLiteral("new"), created));
    QCOMPARE(QFile::permissions(created), QFile::permissions(reference));

    // A replaced file keeps its own.
    const QFileDevice::Permissions kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadUser | QFileDevice::WriteUser |
                                          QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(reference, kept));
    QVERIFY(SaveTextFile(QStringLiteral("replaced"), reference));
    QCOMPARE(QFile::permissions(reference), kept);
}

void tst_modSaveTextFile::linkAtTarget_data()
{
    QTest::addColumn<bool>("follow");
    QTest::addColumn<QString>("pointsTo");

    // The default, which the collected items use.
    QTest::newRow("link to a file outside, replaced") << false << "../outside.txt";
    QTest::newRow("dangling link, replaced") << false << "../missing.txt";
    // What the user's own files (the log file) may ask for.
    QTest::newRow("link to a file outside, followed") << true << "../outside.txt";
    QTest::newRow("dangling link, followed") << true << "../missing.txt";
}

void tst_modSaveTextFile::linkAtTarget()
{
    QFETCH(bool, follow);
    QFETCH(QString, pointsTo);
    const QString outside = m_dir->filePath(QStringLiteral("outside.txt"));
    const QString missing = m_dir->filePath(QStringLiteral("missing.txt"));
    QVERIFY(writeBytes(outside, "outside\r\n"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("dest")));
    const QString path = m_dir->filePath(QStringLiteral("dest/about.txt"));
    QVERIFY(QFile::link(pointsTo, path));
    const QString pointed = m_dir->filePath(QStringLiteral("dest/") + pointsTo);

    if (follow) {
        QVERIFY(SaveTextFile(QStringLiteral("new"), path, vbase::LinkAtTarget::Follow));
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(readAll(pointed), QByteArray("new\r\n"));
    } else {
        QVERIFY(SaveTextFile(QStringLiteral("new"), path));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readAll(path), QByteArray("new\r\n"));
        QCOMPARE(readAll(outside), QByteArray("outside\r\n"));
        QVERIFY(!QFileInfo::exists(missing));
    }
    // No temporary file is left in either folder.
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("dest"))),
             QStringList{QStringLiteral("about.txt")});
    QCOMPARE(entries(m_dir->path()).size(), QFileInfo::exists(missing) ? 3 : 2);
}

void tst_modSaveTextFile::failure_data()
{
    QTest::addColumn<QString>("relativePath");

    QTest::newRow("empty path") << QString();
    QTest::newRow("missing folder") << "missing/about.txt";
    QTest::newRow("target is a folder") << "folder";
    QTest::newRow("parent is a regular file") << "plain.txt/about.txt";
}

void tst_modSaveTextFile::failure()
{
    QFETCH(QString, relativePath);
    // The fixture: a folder holding one file, and a plain file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("folder/inside.txt")), "inside"));
    QVERIFY(writeBytes(m_dir->filePath(QStringLiteral("plain.txt")), "plain"));
    const QString path = relativePath.isEmpty() ? QString() : m_dir->filePath(relativePath);

    QVERIFY(!SaveTextFile(QStringLiteral("text"), path));

    QCOMPARE(entries(m_dir->path()),
             (QStringList{QStringLiteral("folder"), QStringLiteral("plain.txt")}));
    QCOMPARE(entries(m_dir->filePath(QStringLiteral("folder"))),
             QStringList{QStringLiteral("inside.txt")});
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("folder/inside.txt"))), QByteArray("inside"));
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("plain.txt"))), QByteArray("plain"));

    // Nothing stays open or locked: the next write to a good path succeeds.
    const QString good = m_dir->filePath(QStringLiteral("good.txt"));
    QVERIFY(SaveTextFile(QStringLiteral("next"), good));
    QCOMPARE(readAll(good), QByteArray("next\r\n"));
}

void tst_modSaveTextFile::failedWriteKeepsEarlierFile()
{
    // A file size limit makes the write fail halfway although the folder is
    // writable (even for root); the signal it would send is ignored.
    const QString path = m_dir->filePath(QStringLiteral("about.txt"));
    QVERIFY(writeBytes(path, "earlier\r\n"));
    rlimit before{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    rlimit small = before;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    });

    QVERIFY(!SaveTextFile(QString(100000, u'x'), path));
    QCOMPARE(readAll(path), QByteArray("earlier\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("about.txt")});
}

void tst_modSaveTextFile::inSteps_data()
{
    QTest::addColumn<int>("stopAfter"); // the step whose report answers false; 0: none
    QTest::newRow("every step reported") << 0;
    QTest::newRow("cancelled after the first step") << 1;
    QTest::newRow("cancelled after the last step") << 3;
}

// Bytes written in steps, each reported with the bytes written so far; a
// report that answers false ends the write as cancelled, with the earlier
// file as it was and no temporary left.
void tst_modSaveTextFile::inSteps()
{
    QFETCH(int, stopAfter);
    const QString path = m_dir->filePath(QStringLiteral("picture.png"));
    QVERIFY(writeBytes(path, "earlier"));
    const QByteArray bytes(10 << 20, 'p');
    QList<qint64> reports;
    const vbase::Result<> saved =
        vbase::SaveFileAtomically(path, bytes, vbase::LinkAtTarget::Replace, [&](qint64 written) {
            reports << written;
            return reports.size() != stopAfter;
        });
    const bool ok = saved.ok();
    QCOMPARE(ok, stopAfter == 0);
    QCOMPARE(reports.size(), stopAfter == 0 ? 3 : stopAfter);
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY(reports.at(i) > reports.at(i - 1));
    if (stopAfter == 0 || stopAfter == 3)
        QCOMPARE(reports.last(), bytes.size());
    QCOMPARE(readAll(path), ok ? bytes : QByteArray("earlier"));
    QCOMPARE(saved.error().kind, ok ? vbase::ErrorKind::None : vbase::ErrorKind::Cancelled);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("picture.png")});
}

void tst_modSaveTextFile::longName_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("follow");

    QTest::newRow("new file") << false << false;
    QTest::newRow("over an earlier file") << true << false;
    QTest::newRow("new file, links followed") << false << true;
    QTest::newRow("over an earlier file, links followed") << true << true;
}

// A name at the file system's length limit is written like any other, and no
// temporary file stays beside it.
void tst_modSaveTextFile::longName()
{
    QFETCH(bool, earlier);
    QFETCH(bool, follow);
    const QString name = QString(255, QLatin1Char('n'));
    const QString path = m_dir->filePath(name);
    if (earlier && !writeBytes(path, "earlier\r\n"))
        QSKIP("this file system does not take names of 255 characters");

    QVERIFY(SaveTextFile(QStringLiteral("later"), path,
                         follow ? vbase::LinkAtTarget::Follow : vbase::LinkAtTarget::Replace));
    QCOMPARE(readAll(path), QByteArray("later\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList{name});
}

void tst_modSaveTextFile::followedToSpecialFile_data()
{
    // What lies at the end of the path: "fifo", "device" (a null device of
    // the test's own), or "loop" (links that lead to each other).
    QTest::addColumn<QString>("node");
    // Whether the path is a link to it, or the node itself.
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("link to a FIFO") << "fifo" << true;
    QTest::newRow("FIFO under the name") << "fifo" << false;
    QTest::newRow("link to a device") << "device" << true;
    QTest::newRow("device under the name") << "device" << false;
    QTest::newRow("links in a loop") << "loop" << true;
}

// A user's file kept as a link is written through the link only when it leads
// to a regular file or to nothing; any other node there fails the write at
// once, without blocking, and stays as it was.
void tst_modSaveTextFile::followedToSpecialFile()
{
    QFETCH(QString, node);
    QFETCH(bool, throughLink);
    const QString path = m_dir->filePath(QStringLiteral("dl.log"));
    const QString special = throughLink ? m_dir->filePath(QStringLiteral("special")) : path;
    if (node == QLatin1String("fifo")) {
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {special}), 0);
    } else if (node == QLatin1String("device")) {
        if (QProcess::execute(
                QStringLiteral("mknod"),
                {special, QStringLiteral("c"), QStringLiteral("1"), QStringLiteral("3")}) != 0)
            QSKIP("cannot make a device node here (needs root outside a user namespace)");
    } else {
        QVERIFY(QFile::link(QStringLiteral("dl.log"), special));
    }
    if (throughLink)
        QVERIFY(QFile::link(QStringLiteral("special"), path));
    struct stat before
    {
    };
    QVERIFY(::lstat(QFile::encodeName(special).constData(), &before) == 0);

    QVERIFY(!SaveTextFile(QStringLiteral("log"), path, vbase::LinkAtTarget::Follow));

    struct stat after
    {
    };
    QVERIFY(::lstat(QFile::encodeName(special).constData(), &after) == 0);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_rdev, before.st_rdev);
    if (throughLink)
        QCOMPARE(QFileInfo(path).symLinkTarget(), special);
    QCOMPARE(entries(m_dir->path()).size(), throughLink ? 2 : 1);
}

QTEST_APPLESS_MAIN(tst_modSaveTextFile)
#include "tst_modSaveTextFile.moc"
