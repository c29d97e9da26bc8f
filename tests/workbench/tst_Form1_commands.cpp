// Form1's four command buttons, clicked for real on the buttons the toolkit
// creates: the About window, the destination chosen in Qt's own folder
// dialog, showing and hiding the log, and Exit with the log file it saves.
// Exit's end of the process is the test's own here; the real program's end
// is seen by the test of the real program under Xvfb.

#include "Form1.h"
#include "Form2.h"
#include "QuavButtonIds.h"
#include "buttonclick.h"
#include "dispatch.h"
#include "folderdialog.h"
#include "modIniFile.h"
#include "modalwindow.h"
#include "testfiles.h"
#include "testmount.h"
#include "usercontrol.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <climits>
#include <memory>

namespace {

using testfiles::readAll;
using testfiles::writeBytes;

const QString crlf = QStringLiteral("\r\n");

// What the user does in the folder dialog.
enum class Step
{
    Accept, // the accept button, on what the dialog preselected
    Choose, // clicks a folder in the view, then the accept button
    Paste,  // pastes a folder's path into the name field, then the accept button
    Type,   // types a folder's path into the name field key by key, then the accept button
    Cancel, // the Esc key
};

// Records every modal window that comes up and closes it, so a command that
// should open none cannot hang the test.
class ModalWatcher : public QObject
{
public:
    ModalWatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            ++looks;
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        m_timer.start(5);
    }
    // Lets the watcher look a few more times, however long a loaded machine
    // takes for them, so that a window opened meanwhile is seen.
    bool lookAgain() const
    {
        const int from = looks;
        return QTest::qWaitFor([&] { return looks >= from + 3; });
    }
    QStringList seen;
    int looks = 0;

private:
    QTimer m_timer;
};

QString caption(const Form1 &form, int index)
{
    return tk::DispGet(form.cmd(index)->handle, fadewell::dispid::Caption).value.toString();
}

QString header(const QString &destination)
{
    return QLocale::system().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy")) +
           crlf + QStringLiteral("Dest.path=") + destination + crlf;
}

} // namespace

Q_DECLARE_METATYPE(Step)

class tst_Form1_commands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void howToAbout_data();
    void howToAbout();
    void destination_data();
    void destination();
    void showLog_data();
    void showLog();
    void otherIndexDoesNothing_data();
    void otherIndexDoesNothing();
    void exit_data();
    void exit();
    void secondRunReplacesLog();

private:
    // "$T" stands for the temporary folder, "$P" for the program's folder.
    QString expand(const QString &text) const;
    // A shown and expanded Form1 with the program folder folder and its
    // settings file there; the destination as stored, or none for "<absent>".
    std::unique_ptr<Form1> makeForm(const QString &folder, const QString &destination);
    QString settingsOf(const QString &folder) const
    {
        return folder + QStringLiteral("/Vantrel.ini");
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    int m_ends = 0;
    std::function<void()> m_onEnd;
};

void tst_Form1_commands::initTestCase()
{
    // The component registry is the test's own, not the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Form1_commands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("program"));
    for (const char *folder : {"program", "dest", "other", "with  blanks ", "two\nlines"})
        QVERIFY(QDir(m_dir->path()).mkpath(QString::fromLatin1(folder)));
    m_ends = 0;
    m_onEnd = nullptr;
}

void tst_Form1_commands::cleanup()
{
    m_dir.reset();
}

QString tst_Form1_commands::expand(const QString &text) const
{
    QString result = text;
    result.replace(QLatin1String("$P"), m_program);
    result.replace(QLatin1String("$T"), m_dir->path());
    return result;
}

std::unique_ptr<Form1> tst_Form1_commands::makeForm(const QString &folder,
                                                    const QString &destination)
{
    Form1Setup setup;
    setup.programFolder = folder;
    setup.settingsFile = settingsOf(folder);
    if (destination != QLatin1String("<absent>"))
        WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), expand(destination),
                      setup.settingsFile);
    // Fadewell lies beside the test, as beside Vantrel.
    setup.activator = tk::Activator(m_dir->filePath(QStringLiteral("components.json")),
                                    QCoreApplication::applicationDirPath());
    setup.endProgram = [this] {
        ++m_ends;
        if (m_onEnd)
            m_onEnd();
    };
    auto form = std::make_unique<Form1>(std::move(setup));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    // The buttons are seen and clicked on the expanded window.
    QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("Image5")), Qt::LeftButton);
    for (int i = 0; i < 4; ++i) {
        if (!form->cmd(i))
            return nullptr;
    }
    return form;
}

void tst_Form1_commands::howToAbout_data()
{
    QTest::addColumn<QColor>("colour"); // the window's colour when it is clicked; invalid: as started
    QTest::addColumn<QColor>("background");

    QTest::newRow("the strip's colour") << QColor() << QColor(50, 110, 160);
    QTest::newRow("the colour at the moment of opening") << QColor(Qt::darkRed) << QColor(Qt::darkRed);
}

// Opens the About window modally, owned by the strip, in the strip's colour
// of the moment, and returns once it is closed.
void tst_Form1_commands::howToAbout()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    if (colour.isValid()) {
        QPalette palette = form->palette();
        palette.setColor(QPalette::Window, colour);
        form->setPalette(palette);
    }
    const QString logBefore = form->LogText();
    bool opened = false;
    QWidget *owner = nullptr;
    bool modal = false;
    QColor seenBackground;
    QString text;
    whenModalOpens<Form2>([&](Form2 &about) {
        opened = true;
        owner = about.parentWidget();
        modal = about.isModal();
        seenBackground = about.palette().color(QPalette::Window);
        text = about.LabelText();
        about.close();
    });
    clickInMiddle(*form->cmd(0));

    QVERIFY(opened);
    QCOMPARE(owner, form.get());
    QVERIFY(modal);
    QCOMPARE(seenBackground, background);
    QCOMPARE(text, Form2::HowToText());
    QCOMPARE(form->LogText(), logBefore);
    QCOMPARE(m_ends, 0);
}

void tst_Form1_commands::destination_data()
{
    // "<absent>": no destination stored, which reads as "<no value>".
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("before"); // appended to the log before the click
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("current");     // the folder the prompt names
    QTest::addColumn<QString>("preselected"); // "" for nothing
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("logged"); // what the command appends to the log
    QTest::addColumn<QString>("saved");  // the destination the unload writes

    const QString entry = crlf + QStringLiteral(" My_Project.zip") + crlf +
                          QStringLiteral("> Succes!");
    QTest::newRow("none: the program folder offered, cancelled")
        << "" << "" << Step::Cancel << "" << "$P" << "$P" << "" << "Dest.path: \r\n" << "";
    QTest::newRow("none: the program folder taken")
        << "" << "" << Step::Accept << "" << "$P" << "$P" << "$P" << "Dest.path: $P\r\n" << "$P";
    QTest::newRow("<no value>: nothing preselected, cancelled")
        << "<absent>" << "" << Step::Cancel << "" << "<no value>" << "" << "<no value>"
        << "Dest.path: <no value>\r\n" << "<no value>";
    QTest::newRow("<no value>: a folder chosen")
        << "<absent>" << "" << Step::Paste << "$T/dest" << "<no value>" << "" << "$T/dest"
        << "Dest.path: $T/dest\r\n" << "$T/dest";
    QTest::newRow("a folder: another one's name typed")
        << "$T/dest" << "" << Step::Type << "other" << "$T/dest" << "$T/dest" << "$T/other"
        << "Dest.path: $T/other\r\n" << "$T/other";
    QTest::newRow("a folder: another one's path typed")
        << "$T/dest" << "" << Step::Type << "$T/with  blanks " << "$T/dest" << "$T/dest"
        << "$T/with  blanks " << "Dest.path: $T/with  blanks \r\n" << "$T/with  blanks ";
    QTest::newRow("a folder: another one chosen")
        << "$T/dest" << "" << Step::Choose << "$T/other" << "$T/dest" << "$T/dest" << "$T/other"
        << "Dest.path: $T/other\r\n" << "$T/other";
    QTest::newRow("a folder: cancelled")
        << "$T/dest" << "" << Step::Cancel << "$T/other" << "$T/dest" << "$T/dest" << "$T/dest"
        << "Dest.path: $T/dest\r\n" << "$T/dest";
    QTest::newRow("a folder with blanks")
        << "$T/dest" << "" << Step::Choose << "$T/with  blanks " << "$T/dest" << "$T/dest"
        << "$T/with  blanks " << "Dest.path: $T/with  blanks \r\n" << "$T/with  blanks ";
    QTest::newRow("continues the last drop entry")
        << "$T/dest" << entry << Step::Choose << "$T/other" << "$T/dest" << "$T/dest" << "$T/other"
        << "Dest.path: $T/other\r\n" << "$T/other";
    QTest::newRow("after a destination line")
        << "$T/dest" << "Dest.path: $T/dest\r\n" << Step::Accept << "" << "$T/dest" << "$T/dest"
        << "$T/dest" << "Dest.path: $T/dest\r\n" << "$T/dest";
    // The folder is taken as it is; its line break forges no log line, and
    // the settings file keeps it for the next start.
    QTest::newRow("a folder whose name holds a line break")
        << "$T/dest" << "" << Step::Choose << "$T/two\nlines" << "$T/dest" << "$T/dest"
        << "$T/two\nlines" << "Dest.path: $T/twolines\r\n" << "$T/two\nlines";
}

void tst_Form1_commands::destination()
{
    QFETCH(QString, stored);
    QFETCH(QString, before);
    QFETCH(Step, step);
    QFETCH(QString, choice);
    QFETCH(QString, current);
    QFETCH(QString, preselected);
    QFETCH(QString, destination);
    QFETCH(QString, logged);
    QFETCH(QString, saved);

    std::unique_ptr<Form1> form = makeForm(m_program, stored);
    QVERIFY(form);
    form->AppendLog(expand(before));
    const QString logBefore = form->LogText();
    const QByteArray settingsBefore = readAll(settingsOf(m_program));

    bool opened = false;
    QString prompt;
    QString seenPreselection;
    QWidget *owner = nullptr;
    const QString chosen = expand(choice);
    whenModalOpens<QFileDialog>([&](QFileDialog &dialog) {
        opened = true;
        owner = dialog.parentWidget();
        if (const auto *label = dialog.findChild<QLabel *>(QStringLiteral("prompt")))
            prompt = label->text();
        seenPreselection = preselectedFolder(dialog);
        if (step == Step::Cancel) {
            if (!chosen.isEmpty())
                dialog.selectFile(chosen);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        if (step == Step::Choose)
            chooseFolder(dialog, chosen);
        else if (step == Step::Paste)
            pasteFolderPath(dialog, chosen);
        else if (step == Step::Type)
            typeFolderPath(dialog, chosen);
        if (!QTest::currentTestFailed())
            clickAccept(dialog);
    });
    clickInMiddle(*form->cmd(1));

    QVERIFY(opened);
    QCOMPARE(owner, form.get());
    QCOMPARE(prompt, QStringLiteral("The destination folder is currently set to: ") +
                         expand(current) + QStringLiteral(". Choose your new destination folder!"));
    QCOMPARE(seenPreselection, expand(preselected));
    QCOMPARE(form->DestinationPath(), expand(destination));
    QCOMPARE(form->LogText(), logBefore + expand(logged));
    QCOMPARE(form->cmd(1)->site.ToolTipText(), expand(destination));
    // Only the unload writes the settings file.
    QCOMPARE(readAll(settingsOf(m_program)), settingsBefore);
    QVERIFY(form->close());
    // Read back as the next start reads it: a folder with blanks at its end
    // keeps them.
    QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"),
                          settingsOf(m_program)),
             expand(saved));
    QCOMPARE(m_ends, 0);
    // And the next start takes it up.
    form.reset();
    const std::unique_ptr<Form1> next = makeForm(m_program, QStringLiteral("<absent>"));
    QVERIFY(next);
    QCOMPARE(next->DestinationPath(), expand(saved));
    QCOMPARE(next->cmd(1)->site.ToolTipText(), expand(saved));
}

void tst_Form1_commands::showLog_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("height"); // twips

    QTest::newRow("once") << 1 << true << "Hide log" << 3800;
    QTest::newRow("twice") << 2 << false << "Show log" << 2020;
    QTest::newRow("three times") << 3 << true << "Hide log" << 3800;
}

// The caption always names what the next click does.
void tst_Form1_commands::showLog()
{
    QFETCH(int, clicks);
    QFETCH(bool, shown);
    QFETCH(QString, caption);
    QFETCH(int, height);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    QCOMPARE(::caption(*form, 2), QStringLiteral("Show log"));
    const QString log = form->LogText();
    for (int i = 0; i < clicks; ++i)
        clickInMiddle(*form->cmd(2));
    QCOMPARE(form->LogShown(), shown);
    QCOMPARE(::caption(*form, 2), caption);
    QCOMPARE(form->Height(), height);
    QCOMPARE(form->height(), int(height / 15));
    // The other buttons keep their captions, the log its text.
    QCOMPARE(::caption(*form, 0), QStringLiteral("HowTo + About"));
    QCOMPARE(::caption(*form, 1), QStringLiteral("Destination path"));
    QCOMPARE(::caption(*form, 3), QStringLiteral("Exit"));
    QCOMPARE(form->LogText(), log);
}

void tst_Form1_commands::otherIndexDoesNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("4") << 4;
    QTest::newRow("32767") << 32767;
    QTest::newRow("lowest") << INT_MIN;
}

void tst_Form1_commands::otherIndexDoesNothing()
{
    QFETCH(int, index);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    const ModalWatcher modals;
    const QString log = form->LogText();
    const int height = form->Height();
    form->cmd_Click(index);
    QVERIFY(modals.lookAgain());
    QCOMPARE(modals.seen, QStringList());
    QCOMPARE(form->LogText(), log);
    QCOMPARE(form->Height(), height);
    QCOMPARE(form->LogShown(), false);
    QCOMPARE(::caption(*form, 2), QStringLiteral("Show log"));
    QCOMPARE(form->DestinationPath(), expand(QStringLiteral("$T/dest")));
    QCOMPARE(form->cmd(1)->site.ToolTipText(), expand(QStringLiteral("$T/dest")));
    QVERIFY(form->isVisible());
    QCOMPARE(m_ends, 0);
    QVERIFY(!QFile::exists(m_program + QStringLiteral("/dl.log")));
}

void tst_Form1_commands::exit_data()
{
    // The program's folder: "$P", or one that cannot take a file.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("appended"); // to the log after its header
    // What lies under the name dl.log before: "" nothing, "file" an earlier
    // log, "link" a link to a log kept elsewhere, "fifo" a link to a FIFO
    // elsewhere (which the log is not written into and which stays).
    QTest::addColumn<QString>("earlier");
    // Where the log is saved: "beside" the program, or in the "user"'s
    // configuration folder when the program's folder takes no files.
    QTest::addColumn<QString>("savedIn");

    const QString entries = crlf + QStringLiteral("<My_Project>") + crlf +
                            QStringLiteral(" My_Project_about.txt") + crlf +
                            QStringLiteral("> Succes!");
    const QString beside = QStringLiteral("beside");
    const QString user = QStringLiteral("user");
    QTest::newRow("only the header") << "$P" << "" << "" << beside;
    QTest::newRow("drop entries") << "$P" << entries << "" << beside;
    QTest::newRow("ending in a destination line: two CR LF at the end")
        << "$P" << entries + QStringLiteral("Dest.path: /srv/x\r\n") << "" << beside;
    QTest::newRow("beyond ASCII") << "$P" << QStringLiteral("\r\n<Caf\u00e9_\u65e5\u672c>") << ""
                                  << beside;
    QTest::newRow("a longer earlier log is replaced") << "$P" << "" << "file" << beside;
    QTest::newRow("a link is followed") << "$P" << entries << "link" << beside;
    QTest::newRow("a link to a FIFO") << "$P" << entries << "fifo" << beside;
    QTest::newRow("read-only folder") << "$P" << "" << "read-only" << user;
    QTest::newRow("folder gone") << "$T/gone" << "" << "" << user;
}

// Saves the log, then unloads the window (which writes the settings), then
// ends the program; a log that cannot be saved beside the program goes to the
// user's configuration folder.
void tst_Form1_commands::exit()
{
    QFETCH(QString, folder);
    QFETCH(QString, appended);
    QFETCH(QString, earlier);
    QFETCH(QString, savedIn);
    const bool beside = savedIn == QLatin1String("beside");
    // The test mode's folder, never the user's real one.
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(QDir(userFolder).removeRecursively());
    const auto removeUserFolder = qScopeGuard([&] { QDir(userFolder).removeRecursively(); });

    const QString program = expand(folder);
    const QString logFile = program + QStringLiteral("/dl.log");
    const QString kept = m_dir->filePath(QStringLiteral("other/kept.log"));
    const QByteArray earlierLog = QByteArray(5000, 'x') + "\r\n";
    if (earlier == QLatin1String("file"))
        QVERIFY(writeBytes(logFile, earlierLog));
    if (earlier == QLatin1String("link")) {
        QVERIFY(writeBytes(kept, earlierLog));
        QVERIFY(QFile::link(kept, logFile));
    }
    const bool fifo = earlier == QLatin1String("fifo");
    if (fifo) {
        QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {kept}), 0);
        QVERIFY(QFile::link(kept, logFile));
    }

    // A read-only file system of its own, which not even root writes into;
    // the settings file on it was written before.
    std::unique_ptr<Mount> mount;
    if (earlier == QLatin1String("read-only")) {
        mount = std::make_unique<Mount>(program, 64 * 1024);
        if (!mount->mounted())
            QSKIP("Cannot mount a small file system here: needs root, or a user namespace "
                  "(tests/run-in-mount-namespace.sh runs the test in one).");
    }
    std::unique_ptr<Form1> form = makeForm(program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    const QByteArray settingsBefore = readAll(settingsOf(program));
    if (mount)
        QVERIFY(mount->makeReadOnly());
    form->AppendLog(appended);
    const QByteArray expectedLog = (form->LogText() + crlf).toUtf8();
    // The unload adds the window's place; where nothing can be written, the
    // settings file stays as it was.
    const QByteArray settings =
        beside ? settingsBefore + "[POSITION]\r\nLeft=0\r\nTop=0\r\n" : settingsBefore;

    const ModalWatcher modals;
    QByteArray logAtEnd;
    QByteArray settingsAtEnd;
    bool visibleAtEnd = true;
    m_onEnd = [&] {
        // Reading a FIFO would wait for a writer.
        if (!fifo)
            logAtEnd = readAll(!beside ? userFolder + QStringLiteral("/dl.log")
                               : earlier == QLatin1String("link") ? kept
                                                                  : logFile);
        settingsAtEnd = readAll(settingsOf(program));
        visibleAtEnd = form->isVisible();
    };
    clickInMiddle(*form->cmd(3));

    QCOMPARE(m_ends, 1);
    if (fifo) {
        const QFileInfo node(kept);
        QVERIFY(node.exists() && !node.isSymLink() && !node.isFile() && !node.isDir());
    } else {
        QCOMPARE(logAtEnd, expectedLog);
    }
    QCOMPARE(QFile::exists(userFolder + QStringLiteral("/dl.log")), !beside);
    QCOMPARE(settingsAtEnd, settings);
    QVERIFY(!visibleAtEnd);
    QVERIFY(modals.lookAgain());
    QCOMPARE(modals.seen, QStringList());
    if (earlier == QLatin1String("link") || fifo)
        QVERIFY(QFileInfo(logFile).isSymLink());
    if (folder == QLatin1String("$P")) {
        QStringList files{QStringLiteral("Vantrel.ini")};
        if (beside)
            files.append(QStringLiteral("dl.log"));
        QCOMPARE(testfiles::entries(program), files);
    }
    form.reset();
}

// Each run's Exit leaves only its own log.
void tst_Form1_commands::secondRunReplacesLog()
{
    const QString logFile = m_program + QStringLiteral("/dl.log");
    std::unique_ptr<Form1> first = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(first);
    whenModalOpens<QFileDialog>([&](QFileDialog &dialog) {
        chooseFolder(dialog, expand(QStringLiteral("$T/other")));
        clickAccept(dialog);
    });
    clickInMiddle(*first->cmd(1));
    clickInMiddle(*first->cmd(3));
    QCOMPARE(readAll(logFile), (header(expand(QStringLiteral("$T/dest"))) +
                                QStringLiteral("Dest.path: ") + expand(QStringLiteral("$T/other")) +
                                crlf + crlf)
                                   .toUtf8());
    first.reset();

    std::unique_ptr<Form1> second = makeForm(m_program, QStringLiteral("<absent>"));
    QVERIFY(second);
    clickInMiddle(*second->cmd(3));
    QCOMPARE(m_ends, 2);
    QCOMPARE(readAll(logFile), (header(expand(QStringLiteral("$T/other"))) + crlf).toUtf8());
}

QTEST_MAIN(tst_Form1_commands)
#include "tst_Form1_commands.moc"
