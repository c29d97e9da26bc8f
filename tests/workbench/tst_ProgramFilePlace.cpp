#include "ProgramFilePlace.h"
#include "libraryfolders.h"
#include "modIniFile.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Where the settings and log files go: in the user's configuration folder for
// an installed program, whoever runs it; beside the executable in a portable
// copy, or in the user's configuration folder when the executable's folder
// takes no files.
class tst_ProgramFilePlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void place_data();
    void place();
    void installedDecision_data();
    void installedDecision();
    void probe_data();
    void probe();
    void folderThatTakesNoFiles();
    void installedTree_data();
    void installedTree();
};

namespace {

using testfiles::entries;
using testfiles::treeListing;
using testfiles::writeBytes;

// A folder no one can create files in, root included: the kernel's settings
// under /proc take no new files whatever the permission bits say.
const QString unwritable = QStringLiteral("/proc/sys");

// The private library folder of an installed tree whose bin folder is bin.
QString libraryFolderOf(const QString &bin)
{
    return QDir::cleanPath(bin + QStringLiteral("/" BIN_TO_LIBRARY_DIR));
}

// Makes each of paths under root: a folder for a path ending in "/", else an
// empty file. "{lib}" in a path is the private library folder of the bin
// folder before it ("prefix/bin/{lib}/").
bool make(const QString &root, const QStringList &paths)
{
    for (QString path : paths) {
        const qsizetype lib = path.indexOf(QLatin1String("{lib}"));
        if (lib >= 0)
            path = libraryFolderOf(path.left(lib)) + path.mid(lib + 5);
        const QString full = QDir(root).filePath(path);
        const bool made = path.endsWith(u'/')
                              ? QDir().mkpath(full)
                              : QDir().mkpath(QFileInfo(full).path()) && writeBytes(full, {});
        if (!made)
            return false;
    }
    return true;
}

// Sets an environment variable for as long as the guard lives; an empty
// value takes it away.
auto environmentFor(const char *name, const QByteArray &value)
{
    const bool had = qEnvironmentVariableIsSet(name);
    const QByteArray before = qgetenv(name);
    if (value.isEmpty())
        qunsetenv(name);
    else
        qputenv(name, value);
    return qScopeGuard([=] {
        if (had)
            qputenv(name, before);
        else
            qunsetenv(name);
    });
}

} // namespace

void tst_ProgramFilePlace::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_ProgramFilePlace::place_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("userFolder"); // whether there is one
    QTest::addColumn<bool>("folderTakesFiles");
    QTest::addColumn<bool>("besideExists");
    QTest::addColumn<bool>("ownExists");
    QTest::addColumn<QString>("readFrom"); // "beside", "own" or "none"
    QTest::addColumn<QString>("writeTo");
    QTest::addColumn<bool>("probed"); // whether the folder beside was tried

    const QString beside = QStringLiteral("beside");
    const QString own = QStringLiteral("own");
    const QString none = QStringLiteral("none");
    QTest::newRow("portable copy, first run")
        << false << true << true << false << false << beside << beside << true;
    QTest::newRow("portable copy with its file")
        << false << true << true << true << false << beside << beside << true;
    QTest::newRow("portable copy, though the user has a file too")
        << false << true << true << true << true << beside << beside << true;
    QTest::newRow("portable copy without a user folder")
        << false << false << true << true << false << beside << beside << false;
    QTest::newRow("portable copy in a folder that takes no files, first run")
        << false << true << false << false << false << own << own << true;
    QTest::newRow("portable copy in a folder that takes no files, with a file beside: the start")
        << false << true << false << true << false << beside << own << true;
    QTest::newRow("portable copy in a folder that takes no files, the user's file once written")
        << false << true << false << true << true << own << own << true;
    QTest::newRow("portable copy in a folder that takes no files, only the user's file")
        << false << true << false << false << true << own << own << true;
    // Root can write beside an installed program; it never does.
    QTest::newRow("installed, first run, in a folder that takes files")
        << true << true << true << false << false << own << own << false;
    QTest::newRow("installed with a file beside: never read")
        << true << true << true << true << false << own << own << false;
    QTest::newRow("installed, the user's file")
        << true << true << true << true << true << own << own << false;
    QTest::newRow("installed in a folder that takes no files")
        << true << true << false << true << false << own << own << false;
    QTest::newRow("installed without a user folder: the defaults, and no write")
        << true << false << true << true << false << none << none << false;
}

void tst_ProgramFilePlace::place()
{
    QFETCH(bool, installed);
    QFETCH(bool, userFolder);
    QFETCH(bool, folderTakesFiles);
    QFETCH(bool, besideExists);
    QFETCH(bool, ownExists);
    QFETCH(QString, readFrom);
    QFETCH(QString, writeTo);
    QFETCH(bool, probed);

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

    const ProgramFilePlace place =
        PlaceOfProgramFile(besidePath, userFolder ? user.path() : QString(),
                           installed ? ProgramKind::Installed : ProgramKind::Portable, canCreate);
    const auto path = [&](const QString &which) {
        return which == u"own" ? ownPath : which == u"beside" ? besidePath : QString();
    };
    QCOMPARE(place, (ProgramFilePlace{path(readFrom), path(writeTo)}));
    QCOMPARE(asked, probed ? QStringList{program.path()} : QStringList());
}

void tst_ProgramFilePlace::installedDecision_data()
{
    QTest::addColumn<QStringList>("made"); // see make()
    QTest::addColumn<QString>("folder");   // the executable's folder, under the test's root
    QTest::addColumn<bool>("relative");    // asked by its path relative to the root
    QTest::addColumn<bool>("installed");

    QTest::newRow("an installed tree (an install, an unpacked package)")
        << QStringList{QStringLiteral("prefix/bin/Vantrel"), QStringLiteral("prefix/bin/{lib}/")}
        << "prefix/bin" << false << true;
    QTest::newRow("the program with its libraries beside it (the build tree, a folder of its own)")
        << QStringList{QStringLiteral("build/bin/Vantrel"),
                       QStringLiteral("build/bin/libvbase.so.1"),
                       QStringLiteral("build/bin/libFadewell.so"),
                       QStringLiteral("build/bin/libvantrel_curlfetch.so")}
        << "build/bin" << false << false;
    QTest::newRow("a bin folder beside other programs' library folder")
        << QStringList{QStringLiteral("local/bin/Vantrel"), QStringLiteral("local/lib/")}
        << "local/bin" << false << false;
    QTest::newRow("a file where the library folder goes")
        << QStringList{QStringLiteral("prefix/bin/Vantrel"), QStringLiteral("prefix/bin/{lib}")}
        << "prefix/bin" << false << false;
    QTest::newRow("an installed tree's bin folder by a relative path")
        << QStringList{QStringLiteral("prefix/bin/Vantrel"), QStringLiteral("prefix/bin/{lib}/")}
        << "prefix/bin" << true << false;
}

void tst_ProgramFilePlace::installedDecision()
{
    QFETCH(QStringList, made);
    QFETCH(QString, folder);
    QFETCH(bool, relative);
    QFETCH(bool, installed);

    QTemporaryDir root;
    QVERIFY(make(root.path(), made));
    // A relative path would resolve against the current folder: there it
    // would find the tree, and still it does not count.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root.path()));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    QCOMPARE(vbase::IsInstalledProgramFolder(relative ? folder : root.filePath(folder)), installed);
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

void tst_ProgramFilePlace::folderThatTakesNoFiles()
{
    if (!QFileInfo::exists(unwritable))
        QSKIP("no /proc/sys here");
    // The test mode's configuration folder, never the user's real one.
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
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

void tst_ProgramFilePlace::installedTree_data()
{
    QTest::addColumn<QByteArray>("home"); // HOME: "{home}" a folder of the test's own
    QTest::addColumn<bool>("userFolder");

    QTest::newRow("a home of the user's own") << QByteArray("{home}") << true;
    QTest::newRow("no home") << QByteArray() << false;
    QTest::newRow("a relative home") << QByteArray("home") << false;
}

// The program of an installed tree whose bin folder takes files (the test's
// own, or any for root) keeps its files in the user's folder and never reads,
// writes or probes its bin folder; without a user folder of an absolute path
// it reads the defaults, its writes fail, and still nothing goes beside it or
// into the current folder.
void tst_ProgramFilePlace::installedTree()
{
    QFETCH(QByteArray, home);
    QFETCH(bool, userFolder);

    QTemporaryDir root;
    QVERIFY(make(root.path(), {QStringLiteral("prefix/bin/Vantrel"),
                               QStringLiteral("prefix/bin/{lib}/"), QStringLiteral("cwd/")}));
    const QString bin = root.filePath(QStringLiteral("prefix/bin"));
    const QString besidePath = bin + QStringLiteral("/tst_ProgramFilePlace.ini");
    // As an earlier version or the package might have left it.
    QVERIFY(writeBytes(besidePath, "[PATHS]\r\nDestination=/beside\r\n"));
    const QStringList binBefore = treeListing(bin);
    const QString cwd = root.filePath(QStringLiteral("cwd"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    const auto homeSet = environmentFor(
        "HOME", home == "{home}" ? QFile::encodeName(root.filePath(QStringLiteral("home"))) : home);

    const QString destination = QStringLiteral("/home/u/drops");
    const ProgramFilePlace first = ProgramFile(besidePath);
    const QString read =
        ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), first.readFrom);
    const bool written = WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"),
                                       destination, first.writeTo);
    const ProgramFilePlace next = ProgramFile(besidePath);
    const QString readNext =
        ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), next.readFrom);

    QCOMPARE(treeListing(bin), binBefore);
    QCOMPARE(entries(cwd), QStringList());
    QCOMPARE(read, QStringLiteral("<no value>"));
    QCOMPARE(next, first);
    if (!userFolder) {
        QCOMPARE(first, ProgramFilePlace());
        QVERIFY(!written);
        QCOMPARE(readNext, QStringLiteral("<no value>"));
        return;
    }
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                        QStringLiteral("/tst_ProgramFilePlace.ini");
    QVERIFY2(own.startsWith(root.path()), qPrintable(own));
    QCOMPARE(first, (ProgramFilePlace{own, own}));
    QVERIFY(written);
    QCOMPARE(readNext, destination);
}

QTEST_GUILESS_MAIN(tst_ProgramFilePlace)
#include "tst_ProgramFilePlace.moc"
