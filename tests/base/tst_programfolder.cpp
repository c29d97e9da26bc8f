#include "libraryfolders.h"
#include "startbyname.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program's own file and folders, as the system reports them whatever
// name and folder it was started by, and the folders its libraries are
// looked for in: absolute ones only.
class tst_programfolder : public QObject
{
    Q_OBJECT

private slots:
    void startedAnyWay_data();
    void startedAnyWay();
    void libraryFolders_data();
    void libraryFolders();
    void absolutePaths_data();
    void absolutePaths();
};

namespace {

QString canonical(const char *path)
{
    return QFileInfo(QString::fromLocal8Bit(path)).canonicalFilePath();
}

// The folders after the program's own where its libraries are looked for:
// the private and the public library folder of an installed tree.
QStringList installedLibraryFolders(const QString &bin)
{
    return {QDir::cleanPath(bin + QStringLiteral("/" BIN_TO_LIBRARY_DIR)),
            QDir::cleanPath(bin + QStringLiteral("/" BIN_TO_PUBLIC_LIBRARY_DIR))};
}

} // namespace

void tst_programfolder::startedAnyWay_data()
{
    QTest::addColumn<QString>("how"); // "path", "name" or "link"

    QTest::newRow("by its full path") << "path";
    QTest::newRow("by its bare name through PATH, from another folder") << "name";
    QTest::newRow("by the bare name of a link to it in another folder") << "link";
}

// Started by a launcher from another folder, the program still knows its
// own file and the base library's, and looks for its libraries beside its
// real file, never in the folder it was started from.
void tst_programfolder::startedAnyWay()
{
    QFETCH(QString, how);

    const QString program = canonical(PROGRAMFILE);
    QVERIFY(!program.isEmpty());
    const QString folder = QFileInfo(program).path();
    QTemporaryDir elsewhere;
    const QString links = elsewhere.filePath(QStringLiteral("links"));
    const QString current = elsewhere.filePath(QStringLiteral("current"));
    QVERIFY(QDir().mkpath(links) && QDir().mkpath(current));

    QProcess process;
    if (how == u"path") {
        process.setWorkingDirectory(current);
        process.start(program, {});
    } else if (how == u"name") {
        startbyname::start(process, folder, QFileInfo(program).fileName(), {}, current);
    } else {
        QVERIFY(QFile::link(program, links + QStringLiteral("/strip")));
        startbyname::start(process, links, QStringLiteral("strip"), {}, current);
    }
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), program);
    QCOMPARE(lines.at(1), program);
    QCOMPARE(lines.at(2), canonical(BASE_LIBRARY_FILE));
    QCOMPARE(lines.at(3), (QStringList{folder} + installedLibraryFolders(folder)).join(u'|'));
}

void tst_programfolder::libraryFolders_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QStringList>("folders");

    QTest::newRow("an absolute folder, then the installed library folders")
        << "/opt/vantrel/bin"
        << QStringList{QStringLiteral("/opt/vantrel/bin")} +
               installedLibraryFolders(QStringLiteral("/opt/vantrel/bin"));
    QTest::newRow("a bare folder name") << "bin" << QStringList();
    QTest::newRow("the current folder") << "." << QStringList();
    QTest::newRow("a folder relative to the current one") << "./downloads" << QStringList();
    QTest::newRow("an unknown folder") << "" << QStringList();
    QTest::newRow("a resource folder") << ":/bin" << QStringList();
}

void tst_programfolder::libraryFolders()
{
    QFETCH(QString, programFolder);
    QFETCH(QStringList, folders);
    QCOMPARE(vbase::ProgramLibraryFolders(programFolder), folders);
}

void tst_programfolder::absolutePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("absolute");

    QTest::newRow("from the root") << "/usr/bin/Vantrel" << true;
    QTest::newRow("the root") << "/" << true;
    QTest::newRow("a bare name") << "Vantrel" << false;
    QTest::newRow("from the current folder") << "./Vantrel" << false;
    QTest::newRow("from the folder above") << "../bin/Vantrel" << false;
    QTest::newRow("a home abbreviation the shell expands") << "~/bin/Vantrel" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("a resource") << ":/Form1.json" << false;
}

void tst_programfolder::absolutePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, absolute);
    QCOMPARE(vbase::IsAbsoluteFilePath(path), absolute);
}

QTEST_GUILESS_MAIN(tst_programfolder)
#include "tst_programfolder.moc"
