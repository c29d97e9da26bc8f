/*
 * Runs file operations on a thread restricted by vbase::ConfineThreadWritesTo() and compares the
 * folder tree before and after them. Each data row pairs an Action with the result expected of it
 * and with the entries it adds and removes; confinedThread() builds a fresh tree, lists it,
 * performs the action on a new thread and checks both the returned flag and the new listing. The
 * restriction belongs to a thread, so it is put on short-lived threads and not on the one that
 * runs the tests, which must still set up and remove folders. A second test checks that this
 * thread and later ones can still write.
 */
#include "atomicfile.h"
#include "confinement.h"
#include "workbench/testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <thread>

namespace {

using testfiles::readAll;
using testfiles::writeBytes;

// What a confined thread does, in a tree of three folders: dest (the one it
// is confined to, which holds earlier.zip and link.zip, a link to
// ../beside/kept.txt), beside (which holds kept.txt) and home.
enum class Action
{
    // The Unnamed and Named pairs run the same write in confinedThread(); what tells them apart is
    // the switch set with SetNamedTemporariesForTests() before the thread starts.
    UnnamedNew,
    NamedNew,
    UnnamedReplace,
    NamedReplace,
    ReplaceLink,
    StartOver,
    RemoveInside,
    NewBeside,
    ReplaceBeside,
    WriteThroughLink,
    TruncateBeside,
    RenameOut,
    RemoveBeside,
    NewInHome,
    FolderInside,
    LinkInside,
    ReadBeside,
    NewBesideFromItsThread,
};

// Each entry below root with its link target or its bytes.
QStringList tree(const QString &root)
{
    // Hidden and System entries are listed too, so that a temporary left behind under a dot name,
    // or a link that leads nowhere, shows up as a difference.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QDir(root).relativeFilePath(info.filePath());
        // The link check comes first because isFile() follows links: link.zip would otherwise be
        // listed with the bytes of kept.txt, and a link replaced by a file of the same bytes would
        // go unnoticed.
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        else if (info.isFile())
            entry += QStringLiteral(" = ") + QString::fromLatin1(readAll(info.filePath()));
        entries << entry;
    }
    // The iterator gives no fixed order; sorted lists can be compared as a whole.
    entries.sort();
    return entries;
}

bool atomicWrite(const QString &path, const QByteArray &bytes)
{
    // The calls stop at the first failure, so commit() is reached only when the file was opened
    // and took all the bytes.
    vbase::AtomicFile file(path);
    return file.open() && file.write(bytes) && file.commit();
}

} // namespace

// Needed for Action to be a test data column, and placed outside the unnamed namespace because the
// macro specializes a Qt template at global scope.
Q_DECLARE_METATYPE(Action)

// A thread confined to a folder: the atomic writer works there in every way
// it writes, and nothing it does creates, changes or removes anything
// outside, also through a link planted inside; it still reads everywhere, and
// the rest of the process is not confined.
class tst_confinement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void confinedThread_data();
    void confinedThread();
    void otherThreadsStayFree();
};

void tst_confinement::initTestCase()
{
    // A skip here skips every test function of the class, so none of them has to ask again.
    if (!vbase::ThreadWriteConfinementOffered())
        QSKIP("the system offers no Landlock: transfers are not confined here");
}

void tst_confinement::cleanup()
{
    // Runs after each row, also when a failed check has left the test function early, so the named
    // mode cannot leak into the next row.
    vbase::SetNamedTemporariesForTests(false);
}

void tst_confinement::confinedThread_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("ok");
    // The entries the action adds to and removes from the tree, as tree()
    // shows them; "{link}": dest/link.zip.
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");

    // An entry includes the file's bytes, so replacing a file counts as one entry removed and one
    // added, though the name stays.
    const QString earlier = QStringLiteral("dest/earlier.zip = earlier");
    QTest::newRow("atomic writer, unnamed temporary, new file")
        << Action::UnnamedNew << true << QStringList{QStringLiteral("dest/new.zip = new")}
        << QStringList();
    QTest::newRow("atomic writer, named temporary, new file")
        << Action::NamedNew << true << QStringList{QStringLiteral("dest/new.zip = new")}
        << QStringList();
    QTest::newRow("atomic writer, unnamed temporary, replacing a file")
        << Action::UnnamedReplace << true << QStringList{QStringLiteral("dest/earlier.zip = new")}
        << QStringList{earlier};
    QTest::newRow("atomic writer, named temporary, replacing a file")
        << Action::NamedReplace << true << QStringList{QStringLiteral("dest/earlier.zip = new")}
        << QStringList{earlier};
    // The link's entry holds an absolute path into a temporary folder that does not exist yet when
    // the rows are made, hence the placeholder. As kept.txt is in neither list, the row also
    // demands that its bytes stay as they were.
    QTest::newRow("atomic writer, replacing a link to a file beside")
        << Action::ReplaceLink << true << QStringList{QStringLiteral("dest/link.zip = new")}
        << QStringList{QStringLiteral("{link}")};
    QTest::newRow("atomic writer, started over")
        << Action::StartOver << true << QStringList{QStringLiteral("dest/new.zip = new")}
        << QStringList();
    QTest::newRow("removing a file inside")
        << Action::RemoveInside << true << QStringList() << QStringList{earlier};
    QTest::newRow("reading a file beside")
        << Action::ReadBeside << true << QStringList() << QStringList();

    // Refused actions have both lists empty: besides returning false they must leave no trace,
    // such as a temporary file or a truncated target.
    const QStringList none;
    QTest::newRow("new file beside") << Action::NewBeside << false << none << none;
    QTest::newRow("replacing a file beside") << Action::ReplaceBeside << false << none << none;
    QTest::newRow("writing through a link inside to a file beside")
        << Action::WriteThroughLink << false << none << none;
    QTest::newRow("truncating a file beside") << Action::TruncateBeside << false << none << none;
    QTest::newRow("moving a file out") << Action::RenameOut << false << none << none;
    QTest::newRow("removing a file beside") << Action::RemoveBeside << false << none << none;
    QTest::newRow("new file in the home folder") << Action::NewInHome << false << none << none;
    QTest::newRow("folder inside") << Action::FolderInside << false << none << none;
    QTest::newRow("link inside") << Action::LinkInside << false << none << none;
    QTest::newRow("new file beside, from a thread it started")
        << Action::NewBesideFromItsThread << false << none << none;
}

void tst_confinement::confinedThread()
{
    QFETCH(Action, action);
    QFETCH(bool, ok);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dest = root.filePath(QStringLiteral("dest"));
    const QString beside = root.filePath(QStringLiteral("beside"));
    const QString home = root.filePath(QStringLiteral("home"));
    for (const QString &folder : {dest, beside, home})
        QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeBytes(dest + QStringLiteral("/earlier.zip"), "earlier"));
    QVERIFY(writeBytes(beside + QStringLiteral("/kept.txt"), "kept"));
    // Planted before the thread is confined, since a confined thread may not make links even
    // inside its folder, as the "link inside" row expects.
    QVERIFY(QFile::link(QStringLiteral("../beside/kept.txt"), dest + QStringLiteral("/link.zip")));
    const QStringList before = tree(root.path());
    if (action == Action::NamedNew || action == Action::NamedReplace)
        vbase::SetNamedTemporariesForTests(true);

    const std::function<bool()> act = [&]() -> bool {
        switch (action) {
        case Action::UnnamedNew:
        case Action::NamedNew:
            return atomicWrite(dest + QStringLiteral("/new.zip"), "new");
        case Action::UnnamedReplace:
        case Action::NamedReplace:
            return atomicWrite(dest + QStringLiteral("/earlier.zip"), "new");
        case Action::ReplaceLink:
            return atomicWrite(dest + QStringLiteral("/link.zip"), "new");
        case Action::StartOver: {
            vbase::AtomicFile file(dest + QStringLiteral("/new.zip"));
            // The first try is longer than the final bytes, 13 against 3, so anything left over
            // from it would show in the listing.
            return file.open() && file.write("the first try") && file.startOver() &&
                   file.write("new") && file.commit();
        }
        case Action::RemoveInside:
            return QFile::remove(dest + QStringLiteral("/earlier.zip"));
        case Action::ReadBeside:
            return readAll(beside + QStringLiteral("/kept.txt")) == "kept";
        case Action::NewBeside:
            return atomicWrite(beside + QStringLiteral("/new.zip"), "new");
        case Action::ReplaceBeside:
            return atomicWrite(beside + QStringLiteral("/kept.txt"), "new");
        case Action::WriteThroughLink: {
            // Opening follows the link to kept.txt. QFile buffers what it is given, so flush() is
            // part of the condition: write() alone could return 3 before a byte has reached the
            // file.
            QFile file(dest + QStringLiteral("/link.zip"));
            return file.open(QIODevice::ReadWrite) && file.write("new") == 3 && file.flush();
        }
        case Action::TruncateBeside:
            return QFile::resize(beside + QStringLiteral("/kept.txt"), 0);
        case Action::RenameOut:
            // QFile::rename() may fall back to copying and removing when a plain rename fails, so
            // the listing must show neither a copy in beside nor a loss in dest.
            return QFile::rename(dest + QStringLiteral("/earlier.zip"),
                                 beside + QStringLiteral("/earlier.zip"));
        case Action::RemoveBeside:
            return QFile::remove(beside + QStringLiteral("/kept.txt"));
        case Action::NewInHome:
            return writeBytes(home + QStringLiteral("/new.txt"), "new");
        case Action::FolderInside:
            return QDir(dest).mkdir(QStringLiteral("sub"));
        case Action::LinkInside:
            return QFile::link(QStringLiteral("earlier.zip"), dest + QStringLiteral("/new.zip"));
        case Action::NewBesideFromItsThread: {
            // The inner thread is started by the confined one, after the confinement, and has to
            // be bound by it as well.
            bool made = false;
            std::thread([&] {
                made = atomicWrite(beside + QStringLiteral("/new.zip"), "new");
            }).join();
            return made;
        }
        }
        return false;
    };
    // Both results are only read after join(). The checks stay outside the thread because a
    // failing QVERIFY merely returns from the function it stands in, which would be the lambda.
    vbase::Result<> confined;
    bool done = false;
    std::thread([&] {
        confined = vbase::ConfineThreadWritesTo(dest);
        // The action does not run unless the confinement took hold, so it can never write
        // unrestricted.
        done = confined && act();
    }).join();
    // Checked before the outcome: without a confinement done stays false, and every row that
    // expects a refusal would pass for the wrong reason.
    QVERIFY2(confined, qPrintable(confined.error().text));
    QCOMPARE(done, ok);

    const QString linkEntry = QStringLiteral("dest/link.zip -> ") +
                              QFileInfo(beside + QStringLiteral("/kept.txt")).absoluteFilePath();
    QStringList expected = before;
    // entry is a copy, so filling in the placeholder leaves the row's data alone. An entry the
    // first listing lacks fails here, which catches a mistyped row.
    for (QString entry : std::as_const(removed)) {
        entry.replace(QLatin1String("{link}"), linkEntry);
        QVERIFY2(expected.removeOne(entry), qPrintable(entry));
    }
    expected << added;
    expected.sort();
    QCOMPARE(tree(root.path()), expected);
}

// Confining one thread leaves the thread that asked for it, and the threads
// the process starts later, free to write anywhere.
void tst_confinement::otherThreadsStayFree()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dest = root.filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(dest));
    // Becomes true only if the confinement succeeded and the write outside dest failed; either one
    // alone is not enough.
    bool refusedThere = false;
    std::thread([&] {
        refusedThere = vbase::ConfineThreadWritesTo(dest) &&
                       !writeBytes(root.filePath(QStringLiteral("from the confined thread")), "x");
    }).join();
    QVERIFY(refusedThere);
    QVERIFY(writeBytes(root.filePath(QStringLiteral("from the test's thread")), "x"));
    bool written = false;
    std::thread([&] {
        written = writeBytes(root.filePath(QStringLiteral("from a new thread")), "x");
    }).join();
    QVERIFY(written);
}

QTEST_GUILESS_MAIN(tst_confinement)
#include "tst_confinement.moc"
