#include "ProgramFilePlace.h"
#include "modIniFile.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the settings and log files go: beside the executable in a portable
// copy, in the user's configuration folder when the executable's folder
// takes no files.
class tst_ProgramFilePlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void place_data();
    void place();
    void probe_data();
    void probe();
    void installedProgram();
};

namespace {

using testfiles::entries;
using testfiles::writeBytes;

// A folder no one can create files in, root included: the kernel's settings
// under /proc take no new files whatever the permission bits say.
const QString unwritable = QStringLiteral("/proc/sys");

} // namespace

void tst_ProgramFilePlace::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_ProgramFilePlace::place_data()
{
    QTest::addColumn<bool>("folderTakesFiles");
    QTest::addColumn<bool>("besideExists");
    QTest::addColumn<bool>("ownExists");
    QTest::addColumn<QString>("readFrom"); // "beside" or "own"
    QTest::addColumn<QString>("writeTo");

    const QString beside = QStringLiteral("beside");
    const QString own = QStringLiteral("own");
    QTest::newRow("portable copy, first run") << true << false << false << beside << beside;
    QTest::newRow("portable copy with its file") << true << true << false << beside << beside;
    QTest::newRow("portable copy, though the user has a file too")
        << true << true << true << beside << beside;
    QTest::newRow("installed, first run") << false << false << false << own << own;
    QTest::newRow("installed with a file beside: it is the start")
        << false << true << false << beside << own;
    QTest::newRow("installed, the user's file once written")
        << false << true << true << own << own;
    QTest::newRow("installed, only the user's file") << false << false << true << own << own;
}

void tst_ProgramFilePlace::place()
{
    QFETCH(bool, folderTakesFiles);
    QFETCH(bool, besideExists);
    QFETCH(bool, ownExists);
    QFETCH(QString, readFrom);
    QFETCH(QString, writeTo);

    QTemporaryDir program;
    QTemporaryDir user;
    const QString besidePath = program.filePath(QStringLiteral("Vantrel.ini"));
    const QString ownPath = user.filePath(QStringLiteral("Vantrel.ini"));
    if (besideExists)
        QVERIFY(writeBytes(besidePath, "[PATHS]\r\nDestination=/beside\r\n"));
    if (ownExists)
        QVERIFY(writeBytes(ownPath, "[PATHS]\r\nDestination=/own\r\n"));
    QStringList asked;
    const auto canCreate = [&](const QString &folder) {
        asked << folder;
        return folderTakesFiles;
    };

    const ProgramFilePlace place = PlaceOfProgramFile(besidePath, user.path(), canCreate);
    const auto path = [&](const QString &which) { return which == u"own" ? ownPath : besidePath; };
    QCOMPARE(place, (ProgramFilePlace{path(readFrom), path(writeTo)}));
    QCOMPARE(asked, QStringList{program.path()});
}

void tst_ProgramFilePlace::probe_data()
{
    QTest::addColumn<QString>("folder"); // "<temporary>": a new temporary folder
    QTest::addColumn<bool>("takesFiles");

    QTest::newRow("a folder of ours") << QStringLiteral("<temporary>") << true;
    QTest::newRow("missing folder") << QStringLiteral("/nonexistent/vantrel") << false;
    QTest::newRow("the kernel's settings, even for root") << unwritable << false;
}

void tst_ProgramFilePlace::probe()
{
    QFETCH(QString, folder);
    QFETCH(bool, takesFiles);

    QTemporaryDir dir;
    if (folder == u"<temporary>")
        folder = dir.path();
    else if (!QFileInfo::exists(folder) && folder == unwritable)
        QSKIP("no /proc/sys here");
    const QStringList before = entries(folder);
    QCOMPARE(CanCreateFilesIn(folder), takesFiles);
    // The probe leaves nothing behind.
    QCOMPARE(entries(folder), before);
}

void tst_ProgramFilePlace::installedProgram()
{
    if (!QFileInfo::exists(unwritable))
        QSKIP("no /proc/sys here");
    // The test mode's configuration folder, never the user's real one.
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(userFolder.contains(QLatin1String("qttest")));
    QVERIFY(QDir(userFolder).removeRecursively());
    const QString besidePath = unwritable + QStringLiteral("/tst_ProgramFilePlace.ini");
    const QString ownPath = userFolder + QStringLiteral("/tst_ProgramFilePlace.ini");

    // The settings of a program that cannot write beside itself land in the
    // user's folder, which is made for them, and are read there next time.
    const ProgramFilePlace first = ProgramFile(besidePath);
    QCOMPARE(first, (ProgramFilePlace{ownPath, ownPath}));
    QVERIFY(QFileInfo(userFolder).isDir());
    QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), first.readFrom),
             QStringLiteral("<no value>"));
    QVERIFY(WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"),
                          QStringLiteral("/home/u/drops"), first.writeTo));
    const ProgramFilePlace next = ProgramFile(besidePath);
    QCOMPARE(next, first);
    QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), next.readFrom),
             QStringLiteral("/home/u/drops"));
    QCOMPARE(entries(userFolder), QStringList{QStringLiteral("tst_ProgramFilePlace.ini")});

    // A portable copy keeps its files beside itself and makes no user folder.
    QVERIFY(QDir(userFolder).removeRecursively());
    QTemporaryDir program;
    const QString portable = program.filePath(QStringLiteral("tst_ProgramFilePlace.ini"));
    QCOMPARE(ProgramFile(portable), (ProgramFilePlace{portable, portable}));
    QVERIFY(!QFileInfo::exists(userFolder));
}

QTEST_GUILESS_MAIN(tst_ProgramFilePlace)
#include "tst_ProgramFilePlace.moc"
