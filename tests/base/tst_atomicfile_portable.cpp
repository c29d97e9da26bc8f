/*
 * Checks vbase::AtomicFile and vbase::SaveFileAtomically against real files, reading the results
 * back from disk through plain QFile and QDir calls rather than through the class under test. Qt
 * Test runs init() before each test function and each data row, so every run starts in its own
 * empty temporary folder. Most tests follow one path: put earlier content in place, open an
 * AtomicFile on a name, feed it, commit it or make it fail, then compare what that name holds.
 * Listing the folder at the end of some tests shows whether a working file was left behind.
 */
#include "atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The AtomicFile of systems without POSIX calls (QSaveFile underneath),
// built here from its own source in place of the Unix one: what it promises
// on every system, checked on this one.
class tst_atomicfile_portable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replacesOnlyOnCommit_data();
    void replacesOnlyOnCommit();
    void refusesWhatCannotBeCreated_data();
    void refusesWhatCannotBeCreated();
    void startsOver();
    void appendsARegularFile();
    void refusesASourceThatIsNoRegularFile_data();
    void refusesASourceThatIsNoRegularFile();
    void followsALink();
    void savesAWholeFile();

private:
    QByteArray read(const QString &name) const;
    void write(const QString &name, const QByteArray &bytes) const;
    QStringList entries() const;
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Assigning a new folder in init() destroys the previous one, which removes it from disk with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A file that cannot be opened reads as "(none)", so a test can compare absence like any other
// content.
QByteArray tst_atomicfile_portable::read(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// QVERIFY and QCOMPARE return from this helper only: after a failure here the test is marked
// failed, but the caller still runs on.
void tst_atomicfile_portable::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Hidden and system entries are included so that a leftover working file shows up whatever its
// name. Sorting by name keeps the comparison with a fixed list stable.
QStringList tst_atomicfile_portable::entries() const
{
    return QDir(m_dir->path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

void tst_atomicfile_portable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_atomicfile_portable::replacesOnlyOnCommit_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<bool>("commit");

    QTest::newRow("new file, committed") << false << true;
    QTest::newRow("new file, given up") << false << false;
    QTest::newRow("earlier file, committed") << true << true;
    QTest::newRow("earlier file, given up") << true << false;
}

// Until commit() the name shows what was there before; a file given up
// leaves nothing of itself behind.
void tst_atomicfile_portable::replacesOnlyOnCommit()
{
    QFETCH(bool, earlier);
    QFETCH(bool, commit);
    // The earlier text has 19 bytes against the 3 of "new", so a write over it that did not
    // shorten the file would leave a visible tail.
    const QByteArray before = earlier ? QByteArray("earlier, and longer") : QByteArray("(none)");
    if (earlier)
        write(QStringLiteral("item"), before);
    {
        // The inner scope matters: without a commit, it is the destructor at its end that gives
        // the file up, and the checks below must see the result of that.
        vbase::AtomicFile file(path(QStringLiteral("item")));
        QVERIFY(file.open());
        QVERIFY(file.write("new"));
        QCOMPARE(file.size(), 3);
        QCOMPARE(read(QStringLiteral("item")), before);
        if (commit) {
            QVERIFY2(file.commit(), qPrintable(file.errorString()));
            QVERIFY(file.errorString().isEmpty());
        }
    }
    QCOMPARE(read(QStringLiteral("item")), commit ? QByteArray("new") : before);
    // Only "new file, given up" must end with an empty folder; the other three rows end with
    // "item" and nothing beside it.
    QCOMPARE(entries(), commit || earlier ? QStringList{QStringLiteral("item")} : QStringList{});
}

void tst_atomicfile_portable::refusesWhatCannotBeCreated_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("empty name") << QString();
    QTest::newRow("folder under the name") << "folder";
    QTest::newRow("missing folder") << "missing/item";
}

void tst_atomicfile_portable::refusesWhatCannotBeCreated()
{
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // The empty name goes in as it is, because path() would turn it into a path of the temporary
    // folder.
    vbase::AtomicFile file(name.isEmpty() ? name : path(name));
    QVERIFY(!file.open());
    QVERIFY(!file.errorString().isEmpty());
    // After a failed open, write and commit must fail too, and the listing shows that the missing
    // folder was not created along the way.
    QVERIFY(!file.write("x"));
    QVERIFY(!file.commit());
    QCOMPARE(entries(), QStringList{QStringLiteral("folder")});
}

void tst_atomicfile_portable::startsOver()
{
    write(QStringLiteral("item"), "earlier");
    vbase::AtomicFile file(path(QStringLiteral("item")));
    QVERIFY(file.open());
    QVERIFY(file.write("sent the first time"));
    QVERIFY(file.startOver());
    QCOMPARE(file.size(), 0);
    // The second text is shorter than the first, 5 bytes against 19, so bytes kept from before
    // startOver() would show in the final comparison.
    QVERIFY(file.write("again"));
    QVERIFY(file.commit());
    QCOMPARE(read(QStringLiteral("item")), QByteArray("again"));
}

void tst_atomicfile_portable::appendsARegularFile()
{
    const QByteArray source(3 << 20, 's');
    write(QStringLiteral("source"), source);
    vbase::AtomicFile file(path(QStringLiteral("item")));
    QVERIFY(file.open());
    QVERIFY(file.write("head:"));
    QList<qint64> reports;
    // Both the result and the last report count the source's bytes alone: 3145728 here, without
    // the 5 of "head:" already written.
    QCOMPARE(file.appendFile(path(QStringLiteral("source")),
                             [&](qint64 copied) {
                                 reports << copied;
                                 return true;
                             }),
             source.size());
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last(), source.size());
    QVERIFY(!file.sourceFailed());
    QVERIFY(file.commit());
    QCOMPARE(read(QStringLiteral("item")), "head:" + source);

    // A progress report that answers false stops the copy as a failure.
    write(QStringLiteral("earlier"), "earlier");
    vbase::AtomicFile stopped(path(QStringLiteral("earlier")));
    QVERIFY(stopped.open());
    QCOMPARE(stopped.appendFile(path(QStringLiteral("source")), [](qint64) { return false; }), -1);
    // sourceFailed() tells a copy stopped by its caller from a source that could not be read.
    // Either way the file can no longer be committed.
    QVERIFY(!stopped.sourceFailed());
    QVERIFY(!stopped.commit());
    QCOMPARE(read(QStringLiteral("earlier")), QByteArray("earlier"));
}

void tst_atomicfile_portable::refusesASourceThatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("source");

    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
}

void tst_atomicfile_portable::refusesASourceThatIsNoRegularFile()
{
    QFETCH(QString, source);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    write(QStringLiteral("item"), "earlier");
    vbase::AtomicFile file(path(QStringLiteral("item")));
    QVERIFY(file.open());
    // The progress function is optional. The target itself opened well, so the refused commit
    // below comes from the failed append alone.
    QCOMPARE(file.appendFile(path(source)), -1);
    QVERIFY(file.sourceFailed());
    QVERIFY(!file.errorString().isEmpty());
    QVERIFY(!file.commit());
    QCOMPARE(read(QStringLiteral("item")), QByteArray("earlier"));
}

// Follow writes where a chain of links leads, and the links stay.
void tst_atomicfile_portable::followsALink()
{
    write(QStringLiteral("settings"), "earlier");
    // The chain runs from "link" to "middle" to "settings", so following a single link would not
    // reach the file that must change.
    QVERIFY(QFile::link(path(QStringLiteral("settings")), path(QStringLiteral("middle"))));
    QVERIFY(QFile::link(path(QStringLiteral("middle")), path(QStringLiteral("link"))));
    vbase::AtomicFile file(path(QStringLiteral("link")), vbase::LinkAtTarget::Follow);
    QVERIFY(file.open());
    QVERIFY(file.write("new"));
    QVERIFY(file.commit());
    QCOMPARE(read(QStringLiteral("settings")), QByteArray("new"));
    QVERIFY(QFileInfo(path(QStringLiteral("link"))).isSymLink());
    QVERIFY(QFileInfo(path(QStringLiteral("middle"))).isSymLink());
}

// The whole-file write on top of it: steps reported, a stop is Cancelled.
void tst_atomicfile_portable::savesAWholeFile()
{
    const QByteArray bytes(9 << 20, 'b');
    int reports = 0;
    const vbase::Result<> saved = vbase::SaveFileAtomically(
        path(QStringLiteral("item")), bytes, vbase::LinkAtTarget::Replace, [&](qint64) {
            ++reports;
            return true;
        });
    QVERIFY2(saved, qPrintable(saved.error().text));
    // The count is exact for these 9 MiB, so a change to how often SaveFileAtomically reports can
    // need a new number here.
    QCOMPARE(reports, 3);
    QCOMPARE(read(QStringLiteral("item")), bytes);

    // Even 5 bytes must bring a report before the file is replaced, or the false answer would come
    // too late to keep the earlier content.
    const vbase::Result<> stopped =
        vbase::SaveFileAtomically(path(QStringLiteral("item")), "other",
                                  vbase::LinkAtTarget::Replace, [](qint64) { return false; });
    QCOMPARE(stopped.error().kind, vbase::ErrorKind::Cancelled);
    QCOMPARE(read(QStringLiteral("item")), bytes);

    // This overload takes a description of the file, which becomes part of the error text. A
    // missing folder gives Failed, which callers can tell from the Cancelled of a stop.
    const vbase::Result<> missing = vbase::SaveFileAtomically(
        path(QStringLiteral("missing/item")), "x", QStringLiteral("window description"));
    QCOMPARE(missing.error().kind, vbase::ErrorKind::Failed);
    QVERIFY2(
        missing.error().text.startsWith(QStringLiteral("Cannot write the window description ")),
        qPrintable(missing.error().text));
    // Neither the stopped save nor the failed one may leave anything beside the first save's file.
    QCOMPARE(entries(), QStringList{QStringLiteral("item")});
}

QTEST_GUILESS_MAIN(tst_atomicfile_portable)
#include "tst_atomicfile_portable.moc"
