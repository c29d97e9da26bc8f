/*
 * Saves with vbase::SaveFileAtomically() over a symbolic link and into a folder that does not
 * exist, then looks at what is on disk. The link test runs once for each way to choose how the
 * link is treated; the failure test checks the error text and that no file appeared.
 */
#include "atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Whole-file replacement: a link under the name is replaced unless the
// caller asks for it to be followed.
class tst_savefile : public QObject
{
    Q_OBJECT

private slots:
    void linkUnderTheName_data();
    void linkUnderTheName();
    void failureNamesWhatAndWhere();
};

namespace {

// Gives empty bytes for a file that cannot be opened; the callers compare with non-empty bytes, so
// such a file fails the check.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void tst_savefile::linkUnderTheName_data()
{
    // With byDefault the call leaves out the last argument, and the row expects the same outcome
    // as an explicit Replace.
    QTest::addColumn<bool>("byDefault");
    QTest::addColumn<bool>("follow");

    QTest::newRow("default replaces the link") << true << false;
    QTest::newRow("Replace replaces the link") << false << false;
    QTest::newRow("Follow writes where it leads") << false << true;
}

void tst_savefile::linkUnderTheName()
{
    QFETCH(bool, byDefault);
    QFETCH(bool, follow);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("elsewhere.json"));
    const QString name = dir.filePath(QStringLiteral("file.json"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    QVERIFY(QFile::link(target, name));

    const QByteArray bytes("{\"new\": true}\n");
    const QString what = QStringLiteral("test file");
    const vbase::Result<> saved =
        byDefault ? vbase::SaveFileAtomically(name, bytes, what)
                  : vbase::SaveFileAtomically(name, bytes, what,
                                              follow ? vbase::LinkAtTarget::Follow
                                                     : vbase::LinkAtTarget::Replace);
    QVERIFY2(saved, qPrintable(saved.error().text));

    // Reading through the name gives the new bytes in either case; the two checks after it tell a
    // replaced link from a followed one.
    QCOMPARE(readFile(name), bytes);
    QCOMPARE(QFileInfo(name).isSymLink(), follow);
    QCOMPARE(readFile(target), follow ? bytes : QByteArray("earlier"));
}

void tst_savefile::failureNamesWhatAndWhere()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder "missing" is never made, so the save cannot succeed.
    const QString name = dir.filePath(QStringLiteral("missing/file.json"));
    const vbase::Result<> saved =
        vbase::SaveFileAtomically(name, "x", QStringLiteral("component registry"));
    QVERIFY(!saved);
    // Only the start of the text is fixed; the reason after the colon may vary.
    QVERIFY2(saved.error().text.startsWith(QStringLiteral("Cannot write the component registry ") +
                                           name + QStringLiteral(": ")),
             qPrintable(saved.error().text));
    QVERIFY(!QFileInfo::exists(name));
}

QTEST_GUILESS_MAIN(tst_savefile)
#include "tst_savefile.moc"
