/*
 * Tests the folder chooser on two levels: the rules that turn arguments into folders and URLs into
 * answers, and BrowseForFolder with a live QFileDialog. The rule tests are tables, where a data
 * function fills the columns that the test of the same name fetches. A dialog test hands
 * whenModalOpens a callback before it calls BrowseForFolder, because that call returns only when
 * the dialog is gone; the callback inspects and drives the dialog, and the checks follow the call.
 * Everything rests on initTestCase, which points HOME into a temporary folder and builds the tree
 * that "$T" and "$H" in the tables refer to.
 */
#include "FolderChooserRules.h"
#include "folderdialog.h"
#include "modApiFileHandle.h"
#include "modalwindow.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <limits>
#include <optional>

// The folder chooser: how its arguments name folders and what it answers,
// and Qt's folder dialog driven for real through BrowseForFolder.
class tst_modApiFileHandle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void specialFolderNumber_data();
    void specialFolderNumber();
    void resolveFolder_data();
    void resolveFolder();
    void resolveRoot_data();
    void resolveRoot();
    void isWithinFolder_data();
    void isWithinFolder();
    void chosenFolderPath_data();
    void chosenFolderPath();

    void choose_data();
    void choose();
    void typeMissingFolder_data();
    void typeMissingFolder();
    void prompt();
    void rootHoldsNavigation();
    void manyOpenings();
    void ownerGoesWhileOpen();

private:
    // "$T" stands for the temporary folder, "$H" for the home folder in it.
    QString expand(const QString &text) const;

    // Lives as long as the test object, so the tests share one folder tree. A test that added or
    // removed a folder in it would change what later rows find.
    QTemporaryDir m_temp;
    // Set in initTestCase. Before that "$H" would expand to an empty text, and "$H/Desktop" to
    // "/Desktop".
    QString m_home;
};

namespace {

// What the user does in the dialog.
enum class Step
{
    Accept,   // the accept button, on what the dialog holds
    Choose,   // clicks a folder in the view, then the accept button
    Paste,    // pastes a folder's path into the name field, then the accept button
    Type,     // types a path into the name field key by key, then the accept button
    Escape,   // the Esc key
    CloseBox, // the title bar's close box
};

} // namespace

// Lets a Step travel through QVariant, which the choose table needs for its column. The macro has
// to stand at global scope, so the unnamed namespace is closed before it and opened again after
// it.
Q_DECLARE_METATYPE(Step)

namespace {

// What the dialog showed when it opened.
struct Seen
{
    // Stays false when the callback never ran, which tells a dialog that did not open from one
    // that opened with nothing selected.
    bool opened = false;
    QString preselected; // the selection the accept button would take; "" for none
    QString shown;       // the folder the dialog shows
};

// Has to run before perform, since a step changes the selection and may close the dialog. The
// values are copied out because the dialog is gone by the time the test compares them.
Seen look(QFileDialog &dialog)
{
    Seen seen;
    seen.opened = true;
    seen.preselected = preselectedFolder(dialog);
    // Cleaning removes doubled separators, dots and a trailing separator, so the text can be
    // compared with an expanded table entry.
    seen.shown = QDir::cleanPath(dialog.directory().absolutePath());
    return seen;
}

// Carries out one step inside the dialog's own event loop. The choice is used by Choose, Paste and
// Type; for the other steps it is ignored, so Escape with a choice needs the extra selection that
// choose() makes.
void perform(QFileDialog &dialog, Step step, const QString &choice)
{
    switch (step) {
    case Step::Accept:
        clickAccept(dialog);
        break;
    case Step::Choose:
        chooseFolder(dialog, choice);
        // A failed check inside a helper returns only from that helper, so the failure is asked
        // for here. Otherwise the accept button would be clicked on a dialog in an unknown state
        // and a second, misleading failure could follow.
        if (!QTest::currentTestFailed())
            clickAccept(dialog);
        break;
    case Step::Paste:
        pasteFolderPath(dialog, choice);
        if (!QTest::currentTestFailed())
            clickAccept(dialog);
        break;
    case Step::Type:
        typeFolderPath(dialog, choice);
        if (!QTest::currentTestFailed())
            clickAccept(dialog);
        break;
    case Step::Escape:
        QTest::keyClick(&dialog, Qt::Key_Escape);
        break;
    case Step::CloseBox:
        // QWidget::close sends the same close event as the title bar's button, and QDialog answers
        // it with reject.
        dialog.close();
        break;
    }
}

// Lets a table of plain texts tell an argument that is not given from an empty one: "<absent>"
// becomes nullopt, while "" becomes an optional that holds an empty text.
std::optional<QString> optionalText(const QString &text)
{
    return text == QLatin1String("<absent>") ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Prepares the environment before the folders. HOME has to be set before the first question to
// QStandardPaths, because the expected "$H/Documents" and "$H/Desktop" are derived from it.
void tst_modApiFileHandle::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_temp.isValid());
    // The special folders resolve inside the temporary folder.
    m_home = m_temp.filePath(QStringLiteral("home"));
    qputenv("HOME", QFile::encodeName(m_home));
    // The user-dirs.dirs file in this folder can move the desktop and documents folders elsewhere.
    // Pointing the variable into the temporary home keeps the real user's file from deciding the
    // results.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home + QStringLiteral("/.config")));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Where the system does not derive its folders from HOME, the "$H" rows could not hold. A skip
    // in initTestCase skips the whole test class, not just this function.
    if (documents != m_home + QStringLiteral("/Documents"))
        QSKIP("The standard locations do not follow HOME on this platform.");

    QDir temp(m_temp.path());
    // mkpath creates missing parents too, so "home/Desktop" also makes home. The folder with two
    // inner blanks and one at its end shows up any trimming or collapsing of paths. "$T/missing"
    // must stay absent, as several rows rely on that.
    for (const char *folder : {"home/Desktop", "home/Documents", "dest", "other",
                               "with  blanks ", "root/inner", "elsewhere"})
        QVERIFY(temp.mkpath(QString::fromLatin1(folder)));
    QFile file(m_temp.filePath(QStringLiteral("file.txt")));
    // Opening for writing creates the empty file; the row "a file" needs something that exists and
    // is not a folder.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Texts without a marker come back unchanged, so numbers such as "5" and placeholders such as "<no
// value>" can pass through here like paths.
QString tst_modApiFileHandle::expand(const QString &text) const
{
    QString result = text;
    result.replace(QLatin1String("$H"), m_home);
    result.replace(QLatin1String("$T"), m_temp.path());
    return result;
}

// In rows that are not numbers the last column is a filler 0 that the test does not compare.
void tst_modApiFileHandle::specialFolderNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<int>("number");

    const int max = std::numeric_limits<int>::max();
    const int min = std::numeric_limits<int>::min();
    QTest::newRow("digits") << "5" << true << 5;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "005" << true << 5;
    QTest::newRow("blanks around") << "  16 " << true << 16;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("minus") << "-1" << true << -1;
    QTest::newRow("blank after sign") << "- 3" << true << -3;
    QTest::newRow("decimal rounds down") << "5.4" << true << 5;
    // 4.5 lies halfway between 4 and 5 and goes to the even 4; 5.5 goes to the even 6. Rounding
    // halves upwards would pass the second row but fail this one.
    QTest::newRow("half rounds to even, down") << "4.5" << true << 4;
    QTest::newRow("half rounds to even, up") << "5.5" << true << 6;
    // Halfway between -1 and 0, where 0 is the even neighbour.
    QTest::newRow("negative half") << "-0.5" << true << 0;
    QTest::newRow("decimal rounds up") << "39.9" << true << 40;
    // Twenty digits exceed even a 64-bit integer, so the value may neither wrap round nor be
    // refused. The row after it fits 64 bits but not an int, which a plain narrowing cast would
    // get wrong.
    QTest::newRow("too large saturates") << "99999999999999999999" << true << max;
    QTest::newRow("too small saturates") << "-99999999999" << true << min;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("trailing point") << "5." << false << 0;
    QTest::newRow("leading point") << ".5" << false << 0;
    QTest::newRow("two points") << "1.2.3" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("hexadecimal") << "&H5" << false << 0;
    QTest::newRow("digit then letter") << "5a" << false << 0;
    QTest::newRow("blank inside digits") << "1 2" << false << 0;
    // Unicode counts this character as a decimal digit, so a check built on QChar::isDigit would
    // let it through; the row demands that only ASCII digits count.
    QTest::newRow("other script's digit") << QStringLiteral("\u0665") << false << 0;
    // Blanks around a number are allowed, but a tab is not a blank here, so a general whitespace
    // trim would be too generous.
    QTest::newRow("tab") << "\t5" << false << 0;
    QTest::newRow("path") << "/tmp/5" << false << 0;
    QTest::newRow("placeholder") << "<no value>" << false << 0;
}

void tst_modApiFileHandle::specialFolderNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(int, number);
    const std::optional<int> read = SpecialFolderNumber(text);
    // Compared before the number is read, because dereferencing an empty optional is undefined.
    QCOMPARE(read.has_value(), isNumber);
    if (isNumber)
        QCOMPARE(*read, number);
}

// An argument is either a number for a special folder or a path; "" in the second column means
// that it names no existing folder.
void tst_modApiFileHandle::resolveFolder_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("folder");

    QTest::newRow("existing folder") << "$T/dest" << "$T/dest";
    QTest::newRow("trailing separator") << "$T/dest/" << "$T/dest";
    QTest::newRow("dots cleaned") << "$T/other/../dest/." << "$T/dest";
    QTest::newRow("blanks kept") << "$T/with  blanks " << "$T/with  blanks ";
    QTest::newRow("file system root") << "/" << "/";
    QTest::newRow("missing folder") << "$T/missing" << "";
    QTest::newRow("a file") << "$T/file.txt" << "";
    QTest::newRow("placeholder") << "<no value>" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("0 the desktop") << "0" << "$H/Desktop";
    QTest::newRow("5 the documents") << "5" << "$H/Documents";
    // The blanks are ignored and 4.6 rounds to 5, so this finds the same folder as "5".
    QTest::newRow("5 with blanks and a fraction") << " 4.6 " << "$H/Documents";
    QTest::newRow("16 the desktop folder") << "16" << "$H/Desktop";
    QTest::newRow("40 the home folder") << "40" << "$H";
    // The number is accepted, but initTestCase makes no folder for it, so the answer is the same
    // "" as for the unknown 7.
    QTest::newRow("known number, folder missing") << "39" << "";
    QTest::newRow("unknown number") << "7" << "";
    QTest::newRow("negative number") << "-5" << "";
}

void tst_modApiFileHandle::resolveFolder()
{
    QFETCH(QString, argument);
    QFETCH(QString, folder);
    QCOMPARE(ResolveFolder(expand(argument)), expand(folder));
}

// Here "" means that there is no limit. Two things differ from ResolveFolder: 0 stands for the
// whole tree and not for the desktop, and a root that cannot be resolved lifts the limit instead
// of making the call fail.
void tst_modApiFileHandle::resolveRoot_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("top");

    QTest::newRow("absent: whole tree") << "<absent>" << "";
    QTest::newRow("0: whole tree") << "0" << "";
    // +0.2 rounds to 0, so the special meaning of 0 must depend on the number read and not on the
    // text.
    QTest::newRow("0 written otherwise") << " +0.2" << "";
    QTest::newRow("16: the desktop folder") << "16" << "$H/Desktop";
    QTest::newRow("5: the documents") << "5" << "$H/Documents";
    QTest::newRow("a folder") << "$T/root/" << "$T/root";
    QTest::newRow("missing folder: whole tree") << "$T/missing" << "";
    QTest::newRow("unknown number: whole tree") << "7" << "";
}

void tst_modApiFileHandle::resolveRoot()
{
    QFETCH(QString, root);
    QFETCH(QString, top);
    const std::optional<QString> argument = optionalText(root);
    QCOMPARE(ResolveRoot(argument ? std::optional<QString>(expand(*argument)) : std::nullopt),
             expand(top));
}

// The paths are compared as text: none of them is created by initTestCase, so the rule must not
// depend on their existence.
void tst_modApiFileHandle::isWithinFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("within");

    QTest::newRow("whole tree") << "/any/where" << "" << true;
    QTest::newRow("the root itself") << "/a/b" << "/a/b" << true;
    QTest::newRow("below the root") << "/a/b/c/d" << "/a/b" << true;
    QTest::newRow("above the root") << "/a" << "/a/b" << false;
    QTest::newRow("a sibling") << "/a/c" << "/a/b" << false;
    // "/a/bc" begins with the characters of "/a/b", so a bare prefix test would accept it. The
    // character after the root has to be a separator.
    QTest::newRow("a name that extends the root's") << "/a/bc" << "/a/b" << false;
    // This root already ends in its separator. Adding another before comparing would give "//",
    // and "/x" would wrongly fall outside.
    QTest::newRow("under the file system root") << "/x" << "/" << true;
    QTest::newRow("the file system root") << "/" << "/" << true;
    QTest::newRow("nothing chosen") << "" << "/a" << false;
}

void tst_modApiFileHandle::isWithinFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, root);
    QFETCH(bool, within);
    QCOMPARE(IsWithinFolder(folder, root), within);
}

// A local file URL gives its path; any other scheme gives "", since there is no local folder to
// answer with.
void tst_modApiFileHandle::chosenFolderPath_data()
{
    QTest::addColumn<QUrl>("choice");
    QTest::addColumn<QString>("path");

    QTest::newRow("folder") << QUrl::fromLocalFile(QStringLiteral("/srv/files")) << "/srv/files";
    QTest::newRow("trailing separator")
        << QUrl::fromLocalFile(QStringLiteral("/srv/files/")) << "/srv/files";
    // Removing the trailing separator must stop at the root, or "/" would turn into an empty text,
    // which means that nothing was chosen.
    QTest::newRow("root keeps its separator") << QUrl::fromLocalFile(QStringLiteral("/")) << "/";
    QTest::newRow("blanks unchanged")
        << QUrl::fromLocalFile(QStringLiteral("/srv/my  files /x ")) << "/srv/my  files /x ";
    QTest::newRow("network share") << QUrl(QStringLiteral("smb://server/share")) << "";
    QTest::newRow("web address") << QUrl(QStringLiteral("https://example.org/dir/")) << "";
    QTest::newRow("virtual folder") << QUrl(QStringLiteral("computer:///")) << "";
    QTest::newRow("nothing") << QUrl() << "";
}

void tst_modApiFileHandle::chosenFolderPath()
{
    QFETCH(QUrl, choice);
    QFETCH(QString, path);
    QCOMPARE(ChosenFolderPath(choice), QDir::toNativeSeparators(path));
}

// A start folder is normally shown from outside: "$T/dest" is preselected while the dialog shows
// its parent "$T". When nothing is preselected, the accept button takes the shown folder itself.
void tst_modApiFileHandle::choose_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("root");
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("result");

    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("start folder preselected")
        << "$T/dest" << absent << Step::Accept << "" << "$T/dest" << "$T" << "$T/dest";
    QTest::newRow("select a folder")
        << "$T/dest" << absent << Step::Choose << "$T/other" << "$T/dest" << "$T" << "$T/other";
    QTest::newRow("select a folder with blanks") << "$T/dest" << absent << Step::Choose
                                                 << "$T/with  blanks " << "$T/dest" << "$T"
                                                 << "$T/with  blanks ";
    QTest::newRow("start folder with blanks")
        << "$T/with  blanks " << absent << Step::Accept << "" << "$T/with  blanks " << "$T"
        << "$T/with  blanks ";
    QTest::newRow("start with a trailing separator")
        << "$T/dest/" << absent << Step::Accept << "" << "$T/dest" << "$T" << "$T/dest";
    QTest::newRow("cancel with Esc")
        << "$T/dest" << absent << Step::Escape << "" << "$T/dest" << "$T" << "";
    QTest::newRow("cancel with the close box")
        << "$T/dest" << absent << Step::CloseBox << "" << "$T/dest" << "$T" << "";
    // The folder is only selected here, not accepted, so Esc must win over a selection that
    // differs from the start folder.
    QTest::newRow("cancel after selecting")
        << "$T/dest" << absent << Step::Escape << "$T/other" << "$T/dest" << "$T" << "";
    QTest::newRow("5 is the documents folder")
        << "5" << absent << Step::Accept << "" << "$H/Documents" << "$H" << "$H/Documents";
    // A start that names no folder differs from no start at all: the desktop folder is shown with
    // nothing selected in it, whereas without a start it is preselected within "$H". Accepting
    // gives "$H/Desktop" both ways.
    QTest::newRow("unresolvable start preselects nothing")
        << "<no value>" << absent << Step::Accept << "" << "" << "$H/Desktop" << "$H/Desktop";
    QTest::newRow("no start: the desktop folder")
        << absent << absent << Step::Accept << "" << "$H/Desktop" << "$H" << "$H/Desktop";
    // The file system root has no parent in which it could be selected, so it is shown itself and
    // accepted as the shown folder.
    QTest::newRow("file system root keeps its separator")
        << "/" << absent << Step::Accept << "" << "" << "/" << "/";
    QTest::newRow("choose the file system root")
        << "$T/dest" << absent << Step::Choose << "/" << "$T/dest" << "$T" << "/";
    QTest::newRow("no start: the root folder")
        << absent << "$T/root" << Step::Accept << "" << "" << "$T/root" << "$T/root";
    QTest::newRow("start inside the root") << "$T/root/inner" << "$T/root" << Step::Accept << ""
                                           << "$T/root/inner" << "$T/root" << "$T/root/inner";
    QTest::newRow("start outside the root preselects nothing")
        << "$T/elsewhere" << "$T/root" << Step::Accept << "" << "" << "$T/root" << "$T/root";
    // The dialog can be made to take a path outside the root, so the limit is checked again on the
    // result, and the answer is "" as after a cancel.
    QTest::newRow("a folder outside the root gives nothing")
        << "$T/root/inner" << "$T/root" << Step::Paste << "$T/elsewhere" << "$T/root/inner"
        << "$T/root" << "";
    QTest::newRow("type a folder's path")
        << "$T/dest" << absent << Step::Type << "$T/other" << "$T/dest" << "$T" << "$T/other";
    QTest::newRow("type a folder's path with blanks")
        << "$T/dest" << absent << Step::Type << "$T/with  blanks " << "$T/dest" << "$T"
        << "$T/with  blanks ";
    // A bare name counts from the shown folder "$T", not from the preselected "$T/dest", so the
    // result is "$T/other".
    QTest::newRow("type a folder's name in the shown folder")
        << "$T/dest" << absent << Step::Type << "other" << "$T/dest" << "$T" << "$T/other";
    QTest::newRow("type a folder's path in the file system root")
        << "/" << absent << Step::Type << "$T/dest" << "" << "/" << "$T/dest";
    QTest::newRow("type a folder's name in the root")
        << absent << "$T/root" << Step::Type << "inner" << "" << "$T/root" << "$T/root/inner";
    // Clearing the field also gives up the preselected folder: the answer is the shown "$T" and
    // not "$T/dest".
    QTest::newRow("empty the name field: the shown folder")
        << "$T/dest" << absent << Step::Type << "" << "$T/dest" << "$T" << "$T";
    QTest::newRow("type a path outside the root")
        << "$T/root/inner" << "$T/root" << Step::Type << "$T/elsewhere" << "$T/root/inner"
        << "$T/root" << "";
}

void tst_modApiFileHandle::choose()
{
    QFETCH(QString, start);
    QFETCH(QString, root);
    QFETCH(Step, step);
    QFETCH(QString, choice);
    QFETCH(QString, preselected);
    QFETCH(QString, shown);
    QFETCH(QString, result);

    QWidget owner;
    owner.show();
    Seen seen;
    const QString chosen = expand(choice);
    // The callback captures locals by reference, which holds because it runs while BrowseForFolder
    // below is still executing in this function.
    whenModalOpens<QFileDialog>([&](QFileDialog &dialog) {
        seen = look(dialog);
        if (!chosen.isEmpty() && step == Step::Escape)
            dialog.selectFile(chosen);
        perform(dialog, step, chosen);
    });
    const std::optional<QString> startArg = optionalText(start);
    const std::optional<QString> rootArg = optionalText(root);
    const QString answer =
        BrowseForFolder(&owner, QStringLiteral("Pick one"),
                        startArg ? std::optional<QString>(expand(*startArg)) : std::nullopt,
                        rootArg ? std::optional<QString>(expand(*rootArg)) : std::nullopt);

    // Checked first, because without an opened dialog the comparisons after it would only report
    // empty texts.
    QVERIFY(seen.opened);
    QCOMPARE(seen.preselected, expand(preselected));
    QCOMPARE(seen.shown, expand(shown));
    QCOMPARE(answer, QDir::toNativeSeparators(expand(result)));
}

void tst_modApiFileHandle::typeMissingFolder_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("a path") << "$T/missing";
    QTest::newRow("a path below a folder") << "$T/dest/missing";
    QTest::newRow("a name in the shown folder") << "missing";
    QTest::newRow("a name below a folder in the shown folder") << "other/missing";
}

// A typed folder that does not exist is not taken: Enter brings Qt's warning
// that names it, the dialog stays open with the typed text, and the call
// answers "" once the user cancels.
void tst_modApiFileHandle::typeMissingFolder()
{
    QFETCH(QString, typed);
    const QString path = expand(typed);

    QWidget owner;
    owner.show();
    // The warning is a second modal window above the dialog, and the callback may still be inside
    // its key press while it shows. A timer that looks every 5 ms therefore reads and dismisses
    // it.
    QTimer warningWatch;
    warningWatch.setInterval(5);
    QString warning;
    connect(&warningWatch, &QTimer::timeout, &warningWatch, [&warning] {
        // The active modal widget is the folder dialog itself for much of the time; the cast lets
        // only a message box through.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            warning = box->text();
            box->accept();
        }
    });
    warningWatch.start();
    bool openAfterEnter = false;
    QString nameAfterEnter;
    whenModalOpens<QFileDialog>([&](QFileDialog &dialog) {
        // Becomes null when the dialog is destroyed, so the checks after Enter can ask about it
        // even if Enter closed it.
        const QPointer<QFileDialog> guard = &dialog;
        typeFolderPath(dialog, path);
        if (QTest::currentTestFailed())
            return;
        QTest::keyClick(folderdialog::nameField(dialog), Qt::Key_Return);
        // Ends in one of three ways: the dialog is destroyed, it is hidden, or it is the active
        // modal window again because the warning above it has gone.
        QTRY_VERIFY(!guard || !guard->isVisible() || QApplication::activeModalWidget() == guard);
        // Leaves openAfterEnter false, so the test fails at its check below instead of touching a
        // closed dialog here.
        if (!guard || !guard->isVisible())
            return;
        openAfterEnter = true;
        nameAfterEnter = folderdialog::nameField(dialog)->text();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    const QString answer = BrowseForFolder(&owner, QStringLiteral("Pick one"),
                                           m_temp.filePath(QStringLiteral("dest")));

    // Only the last part of the path is looked for: "other/missing" needs a warning that contains
    // "missing".
    QVERIFY2(warning.contains(QFileInfo(path).fileName()), qPrintable(warning));
    QVERIFY(openAfterEnter);
    QCOMPARE(nameAfterEnter, path);
    QCOMPARE(answer, QString());
}

// The prompt stands above the folder view as plain text, in a modal dialog
// for folders that belongs to the owner.
void tst_modApiFileHandle::prompt()
{
    QWidget owner;
    owner.show();
    // The ampersand and the tags would be changed or swallowed by a label that reads mnemonics or
    // rich text, so they show whether the prompt stays plain.
    const QString prompt =
        QStringLiteral("The destination folder is currently set to: <no value>. Choose your new "
                       "destination folder! <b>R&D</b>");
    bool opened = false;
    QString labelText;
    // This and the other starting values differ from what is expected, so a property that the
    // callback never read makes its check fail.
    Qt::TextFormat format = Qt::AutoText;
    bool above = false;
    QWidget *parent = nullptr;
    bool modal = false;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenModalOpens<QFileDialog>([&](QFileDialog &dialog) {
        opened = true;
        if (const auto *label = dialog.findChild<QLabel *>(QStringLiteral("prompt"))) {
            labelText = label->text();
            format = label->textFormat();
            const auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
            // Both positions are mapped into the dialog's coordinates, where y grows downwards:
            // the label's lower edge may touch the view's upper edge but not pass it.
            above = label->isVisible() && view &&
                    label->mapTo(&dialog, QPoint(0, label->height())).y() <=
                        view->mapTo(&dialog, QPoint(0, 0)).y();
        }
        parent = dialog.parentWidget();
        modal = dialog.isModal();
        mode = dialog.fileMode();
        dialog.reject();
    });
    QCOMPARE(BrowseForFolder(&owner, prompt, m_temp.path()), QString());
    QVERIFY(opened);
    QCOMPARE(labelText, prompt);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(above);
    QCOMPARE(parent, &owner);
    QVERIFY(modal);
    QCOMPARE(mode, QFileDialog::Directory);
}

// The parent button does not lead out of the root; back in it nothing is
// selected any more, and the accept button takes the root.
void tst_modApiFileHandle::rootHoldsNavigation()
{
    QWidget owner;
    owner.show();
    QStringList visited;
    whenModalOpens<QFileDialog>([&](QFileDialog &dialog) {
        const auto folder = [&dialog] { return dialog.directory().absolutePath(); };
        auto *up = dialog.findChild<QToolButton *>(QStringLiteral("toParentButton"));
        // The start folder inner is selected within root, so root is already the shown folder.
        // Even the first click would lead out to "$T", which is why both recorded folders must be
        // root.
        QTest::mouseClick(up, Qt::LeftButton);
        visited << folder();
        QTest::mouseClick(up, Qt::LeftButton);
        visited << folder();
        // Accepting gives root and not inner, which shows that the click on the parent button also
        // cleared the preselection.
        clickAccept(dialog);
    });
    const QString root = m_temp.filePath(QStringLiteral("root"));
    const QString inner = m_temp.filePath(QStringLiteral("root/inner"));
    QCOMPARE(BrowseForFolder(&owner, QStringLiteral("Pick one"), inner, root), root);
    QCOMPARE(visited, QStringList({root, root}));
}

// Each call's dialog goes with the call: after many openings the owner has no
// more children than before and no dialog is left.
void tst_modApiFileHandle::manyOpenings()
{
    QWidget owner;
    owner.show();
    const qsizetype childrenBefore = owner.children().size();
    const QString dest = m_temp.filePath(QStringLiteral("dest"));
    for (int round = 0; round < 40; ++round) {
        // Even rounds accept and odd ones reject, so both ways of closing run twenty times each.
        const bool accept = round % 2 == 0;
        whenModalOpens<QFileDialog>([accept](QFileDialog &dialog) {
            if (accept)
                clickAccept(dialog);
            else
                dialog.reject();
        });
        QCOMPARE(BrowseForFolder(&owner, QStringLiteral("Pick one"), dest),
                 accept ? dest : QString());
    }
    // Counted before pending deletions are carried out, so a dialog that still hung on the owner
    // awaiting deletion would be noticed.
    QCOMPARE(owner.children().size(), childrenBefore);
    // Objects given to deleteLater go only when such events are delivered. Delivering them now
    // keeps a dialog that is merely waiting to be deleted from counting as left over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QFileDialog *>(widget));
}

// An owner that goes while its dialog is open takes the dialog along; the
// call then answers "" and touches nothing of it.
void tst_modApiFileHandle::ownerGoesWhileOpen()
{
    // On the heap because the callback deletes it; the QPointer then clears itself, so nothing
    // here is left holding a dangling pointer.
    QPointer<QWidget> owner = new QWidget;
    owner->show();
    whenModalOpens<QFileDialog>([&owner](QFileDialog &) { delete owner; });
    QCOMPARE(BrowseForFolder(owner, QStringLiteral("Pick one"), m_temp.path()), QString());
    // Proves that the callback ran. Without it, an empty answer from a dialog that never opened
    // would pass as well.
    QVERIFY(owner.isNull());
}

// Creates the QApplication that widgets need. The .moc file is included after it because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_modApiFileHandle)
#include "tst_modApiFileHandle.moc"
