/*
 * Lays out one entry of each kind in a temporary folder and reads one of them per row with
 * vbase::ReadRegularFile(). A row gives the name, the error kind and the bytes expected, and the
 * test checks that the result's flag, error kind, error text and value all agree with them.
 */
#include "regularfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

// Reading a whole regular file: what is under the name decides between its
// bytes, Missing and Refused, and nothing that is no regular file is read.
class tst_regularfile : public QObject
{
    Q_OBJECT

private slots:
    void whatIsUnderTheName_data();
    void whatIsUnderTheName();
};

void tst_regularfile::whatIsUnderTheName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<vbase::ErrorKind>("kind");
    QTest::addColumn<QByteArray>("bytes");

    // The length is given because the literal has a zero byte inside; without it the array would
    // end after "a".
    QTest::newRow("regular file") << "file" << vbase::ErrorKind::None << QByteArray("a\0b", 3);
    QTest::newRow("empty file") << "empty" << vbase::ErrorKind::None << QByteArray();
    QTest::newRow("link to a file") << "link" << vbase::ErrorKind::None << QByteArray("a\0b", 3);
    QTest::newRow("nothing") << "none" << vbase::ErrorKind::Missing << QByteArray();
    QTest::newRow("dangling link") << "dangling" << vbase::ErrorKind::Missing << QByteArray();
    QTest::newRow("folder") << "folder" << vbase::ErrorKind::Refused << QByteArray();
#if defined(Q_OS_UNIX)
    // Opening a FIFO for reading normally waits until a writer comes, so a reader that simply
    // opened it would hang here.
    QTest::newRow("FIFO without a writer") << "fifo" << vbase::ErrorKind::Refused << QByteArray();
#endif
#if defined(Q_OS_LINUX)
    QTest::newRow("proc file") << "/proc/self/status" << vbase::ErrorKind::Refused << QByteArray();
#endif
}

void tst_regularfile::whatIsUnderTheName()
{
    QFETCH(QString, name);
    QFETCH(vbase::ErrorKind, kind);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Leaving this block closes both files, which puts the buffered bytes on disk before they
        // are read.
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("a\0b", 3));
        QFile empty(dir.filePath(QStringLiteral("empty")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("file")), dir.filePath(QStringLiteral("link"))));
    // Nothing named "gone" is ever created, so this link leads nowhere.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")),
                        dir.filePath(QStringLiteral("dangling"))));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
#if defined(Q_OS_UNIX)
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600),
             0);
#endif

    // The proc row brings an absolute path, which is used as it stands; other names are taken
    // inside the temporary folder.
    const vbase::Result<QByteArray> read =
        vbase::ReadRegularFile(QDir::isAbsolutePath(name) ? name : dir.filePath(name));
    QCOMPARE(read.ok(), kind == vbase::ErrorKind::None);
    QCOMPARE(read.error().kind, kind);
    QCOMPARE(read.error().text.isEmpty(), kind == vbase::ErrorKind::None);
    // The value is compared after a failure too, where it has to be empty.
    QCOMPARE(*read, bytes);
}

QTEST_GUILESS_MAIN(tst_regularfile)
#include "tst_regularfile.moc"
