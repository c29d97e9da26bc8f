#include "modSaveTextFile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
        QVERIFY(SaveTextFile(QStringLiteral("new"), path, tk::LinkAtTarget::Follow));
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
    // A name at the file system's length limit leaves no room for the
    // temporary file that must be written beside it, so the replacement fails
    // although the folder is writable (even for root).
    const QString name = QString(255, QLatin1Char('n'));
    const QString path = m_dir->filePath(name);
    if (!writeBytes(path, "earlier\r\n"))
        QSKIP("this file system does not take names of 255 characters");
    if (writeBytes(m_dir->filePath(name + QStringLiteral(".XXXXXX")), "probe"))
        QSKIP("this file system takes names longer than 255 characters");

    QVERIFY(!SaveTextFile(QStringLiteral("later"), path));
    QCOMPARE(readAll(path), QByteArray("earlier\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList{name});
}

QTEST_APPLESS_MAIN(tst_modSaveTextFile)
#include "tst_modSaveTextFile.moc"
