// Form1's four command buttons, clicked and typed on for real on the buttons
// the toolkit creates, each bound to one of the window's actions: the About
// window, the destination chosen in Qt's own folder dialog, showing and
// hiding the log, and Exit with the log file it saves; the focus frame of
// the button with the focus. Exit's end of the process is the test's own
// here; the real program's end is seen by the test of the real program under
// Xvfb.

#include "DropIcon.h"
#include "Form1.h"
#include "Form2.h"
#include "QuavButtonIds.h"
#include "buttonclick.h"
#include "dispatch.h"
#include "folderdialog.h"
#include "modIniFile.h"
#include "modalwindow.h"
#include "oletypes.h"
#include "testfiles.h"
#include "testmount.h"
#include "usercontrol.h"

#include <QAccessible>
#include <QAction>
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
    return QLocale::system().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy")) + crlf +
           QStringLiteral("Dest.path=") + destination + crlf;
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
    void pressRunsTheCommand_data();
    void pressRunsTheCommand();
    void otherKeysDoNothing_data();
    void otherKeysDoNothing();
    void keyHeldDownPressesOnce_data();
    void keyHeldDownPressesOnce();
    void focusFrame_data();
    void focusFrame();
    void tabWalksWhatShows_data();
    void tabWalksWhatShows();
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
    QTest::addColumn<QColor>(
        "colour"); // the window's colour when it is clicked; invalid: as started
    QTest::addColumn<QColor>("background");

    QTest::newRow("the strip's colour") << QColor() << QColor(50, 110, 160);
    QTest::newRow("the colour at the moment of opening")
        << QColor(Qt::darkRed) << QColor(Qt::darkRed);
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

    const QString entry =
        crlf + QStringLiteral(" My_Project.zip") + crlf + QStringLiteral("> Succes!");
    QTest::newRow("none: the program folder offered, cancelled") << ""
                                                                 << "" << Step::Cancel << ""
                                                                 << "$P"
                                                                 << "$P"
                                                                 << ""
                                                                 << "Dest.path: \r\n"
                                                                 << "";
    QTest::newRow("none: the program folder taken") << ""
                                                    << "" << Step::Accept << ""
                                                    << "$P"
                                                    << "$P"
                                                    << "$P"
                                                    << "Dest.path: $P\r\n"
                                                    << "$P";
    QTest::newRow("<no value>: nothing preselected, cancelled") << "<absent>"
                                                                << "" << Step::Cancel << ""
                                                                << "<no value>"
                                                                << ""
                                                                << "<no value>"
                                                                << "Dest.path: <no value>\r\n"
                                                                << "<no value>";
    QTest::newRow("<no value>: a folder chosen") << "<absent>"
                                                 << "" << Step::Paste << "$T/dest"
                                                 << "<no value>"
                                                 << ""
                                                 << "$T/dest"
                                                 << "Dest.path: $T/dest\r\n"
                                                 << "$T/dest";
    QTest::newRow("a folder: another one's name typed") << "$T/dest"
                                                        << "" << Step::Type << "other"
                                                        << "$T/dest"
                                                        << "$T/dest"
                                                        << "$T/other"
                                                        << "Dest.path: $T/other\r\n"
                                                        << "$T/other";
    QTest::newRow("a folder: another one's path typed") << "$T/dest"
                                                        << "" << Step::Type << "$T/with  blanks "
                                                        << "$T/dest"
                                                        << "$T/dest"
                                                        << "$T/with  blanks "
                                                        << "Dest.path: $T/with  blanks \r\n"
                                                        << "$T/with  blanks ";
    QTest::newRow("a folder: another one chosen") << "$T/dest"
                                                  << "" << Step::Choose << "$T/other"
                                                  << "$T/dest"
                                                  << "$T/dest"
                                                  << "$T/other"
                                                  << "Dest.path: $T/other\r\n"
                                                  << "$T/other";
    QTest::newRow("a folder: cancelled") << "$T/dest"
                                         << "" << Step::Cancel << "$T/other"
                                         << "$T/dest"
                                         << "$T/dest"
                                         << "$T/dest"
                                         << "Dest.path: $T/dest\r\n"
                                         << "$T/dest";
    QTest::newRow("a folder with blanks") << "$T/dest"
                                          << "" << Step::Choose << "$T/with  blanks "
                                          << "$T/dest"
                                          << "$T/dest"
                                          << "$T/with  blanks "
                                          << "Dest.path: $T/with  blanks \r\n"
                                          << "$T/with  blanks ";
    QTest::newRow("continues the last drop entry")
        << "$T/dest" << entry << Step::Choose << "$T/other"
        << "$T/dest"
        << "$T/dest"
        << "$T/other"
        << "Dest.path: $T/other\r\n"
        << "$T/other";
    QTest::newRow("after a destination line") << "$T/dest"
                                              << "Dest.path: $T/dest\r\n"
                                              << Step::Accept << ""
                                              << "$T/dest"
                                              << "$T/dest"
                                              << "$T/dest"
                                              << "Dest.path: $T/dest\r\n"
                                              << "$T/dest";
    // The folder is taken as it is; its line break forges no log line, and
    // the settings file keeps it for the next start.
    QTest::newRow("a folder whose name holds a line break") << "$T/dest"
                                                            << "" << Step::Choose << "$T/two\nlines"
                                                            << "$T/dest"
                                                            << "$T/dest"
                                                            << "$T/two\nlines"
                                                            << "Dest.path: $T/twolines\r\n"
                                                            << "$T/two\nlines";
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
    QCOMPARE(
        ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), settingsOf(m_program)),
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

void tst_Form1_commands::pressRunsTheCommand_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Press>("how");
    QTest::addColumn<bool>("action"); // the window's action triggered instead

    const struct
    {
        const char *name;
        Press how;
    } presses[] = {
        {"click", Press::Click},
        {"Space", Press::Space},
        {"Return", Press::Return},
        {"keypad Enter", Press::KeypadEnter},
    };
    const char *commands[] = {"HowTo + About", "Destination path", "Show log", "Exit"};
    for (int index = 0; index < 4; ++index) {
        for (const auto &press : presses)
            QTest::addRow("%s: %s", commands[index], press.name) << index << press.how << false;
        QTest::addRow("%s: its action", commands[index]) << index << Press::Click << true;
    }
}

// A click on a button, Space or Return on the button with the focus, and the
// window's action each run the same command through the same path.
void tst_Form1_commands::pressRunsTheCommand()
{
    QFETCH(int, index);
    QFETCH(Press, how);
    QFETCH(bool, action);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    const QList<QAction *> actions = form->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[index]->text(), ::caption(*form, index));
    const ModalWatcher modals;
    const QString log = form->LogText();
    if (action)
        actions[index]->trigger();
    else
        press(*form->cmd(index), how);

    const QStringList opened[] = {
        {QStringLiteral("Form2")}, {QStringLiteral("QFileDialog")}, {}, {}};
    QCOMPARE(modals.seen, opened[index]);
    QCOMPARE(form->LogShown(), index == 2);
    QCOMPARE(::caption(*form, 2),
             index == 2 ? QStringLiteral("Hide log") : QStringLiteral("Show log"));
    QCOMPARE(actions[2]->text(), ::caption(*form, 2));
    QCOMPARE(form->LogText(), index == 1 ? log + QStringLiteral("Dest.path: ") +
                                               expand(QStringLiteral("$T/dest")) + crlf
                                         : log);
    QCOMPARE(m_ends, index == 3 ? 1 : 0);
}

void tst_Form1_commands::otherKeysDoNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Escape") << int(Qt::Key_Escape) << Qt::KeyboardModifiers();
    QTest::newRow("a letter") << int(Qt::Key_S) << Qt::KeyboardModifiers();
    QTest::newRow("Alt and the caption's first letter")
        << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("an arrow key") << int(Qt::Key_Down) << Qt::KeyboardModifiers();
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return)
                                 << Qt::KeyboardModifiers(Qt::ControlModifier);
    QTest::newRow("Alt+Space") << int(Qt::Key_Space) << Qt::KeyboardModifiers(Qt::AltModifier);
}

// Only Space and Return press a button; other keys on it run nothing.
void tst_Form1_commands::otherKeysDoNothing()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    const ModalWatcher modals;
    const QString log = form->LogText();
    for (int index = 0; index < 4; ++index)
        typeOn(*form->cmd(index), Qt::Key(key), modifiers);
    QVERIFY(modals.lookAgain());
    QCOMPARE(modals.seen, QStringList());
    QCOMPARE(form->LogText(), log);
    QCOMPARE(form->Height(), 2020);
    QVERIFY(!form->LogShown());
    QCOMPARE(::caption(*form, 2), QStringLiteral("Show log"));
    QCOMPARE(m_ends, 0);
    QVERIFY(form->isVisible());
}

void tst_Form1_commands::keyHeldDownPressesOnce_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("opened"); // by two presses, each held down

    QTest::newRow("Space on Show log") << 2 << int(Qt::Key_Space) << QStringList();
    QTest::newRow("Return on Show log") << 2 << int(Qt::Key_Return) << QStringList();
    QTest::newRow("Space on HowTo + About")
        << 0 << int(Qt::Key_Space) << QStringList{QStringLiteral("Form2"), QStringLiteral("Form2")};
}

// A key held down repeats, but presses once; let go and pressed again, it
// presses again.
void tst_Form1_commands::keyHeldDownPressesOnce()
{
    QFETCH(int, index);
    QFETCH(int, key);
    QFETCH(QStringList, opened);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    const ModalWatcher modals;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QWidget *target = keyTaker(*form->cmd(index));
    for (int held = 0; held < 2; ++held) {
        for (int repeat = 0; repeat < 4; ++repeat) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text, repeat > 0);
            QCoreApplication::sendEvent(target, &down);
        }
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &up);
        if (index == 2)
            QCOMPARE(form->LogShown(), held == 0);
    }
    QCOMPARE(modals.seen, opened);
}

void tst_Form1_commands::focusFrame_data()
{
    QTest::addColumn<int>("index");
    for (int index = 0; index < 4; ++index)
        QTest::addRow("cmd(%d)", index) << index;
}

// The button with the focus shows it with a dashed frame just inside its
// edge, in device pixels at the screen's scale (QT_SCALE_FACTOR), in the
// colour of its caption; the frame goes with the focus.
void tst_Form1_commands::focusFrame()
{
    QFETCH(int, index);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    tk::UserControl *button = form->cmd(index)->control();
    const QRect place = button->geometry();
    const auto shot = [&form] { return form->grab().toImage(); };
    const auto noFocus = [] {
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        return !QApplication::focusWidget();
    };
    QVERIFY(noFocus());
    const QImage before = shot();

    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    const QImage focused = shot();
    const qreal ratio = focused.devicePixelRatio();
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    QCOMPARE(ratio, scale.isEmpty() ? 1.0 : scale.toDouble());
    const QColor caption = tk::ToQColor(
        tk::DispGet(form->cmd(index)->handle, fadewell::dispid::ForeColor).value.toInt());
    // The frame's line: the pixels 2 in from the button's edges.
    const QRect line = place.adjusted(2, 2, -2, -2);
    const auto alongLine = [&line](QPoint at) {
        const bool across = at.x() >= line.left() && at.x() <= line.right();
        const bool down = at.y() >= line.top() && at.y() <= line.bottom();
        return (down && (at.x() == line.left() || at.x() == line.right())) ||
               (across && (at.y() == line.top() || at.y() == line.bottom()));
    };
    int onLine = 0;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) == before.pixel(x, y))
                continue;
            QVERIFY2(alongLine(QPoint(int(x / ratio), int(y / ratio))),
                     qPrintable(QStringLiteral("changed at %1, %2").arg(x).arg(y)));
            QCOMPARE(focused.pixelColor(x, y), caption);
            ++onLine;
        }
    }
    // Dashed: about half of the line, which runs all the way round.
    const double perimeter = 2.0 * (line.width() + line.height()) * ratio * ratio;
    QVERIFY2(onLine > perimeter / 4 && onLine < perimeter,
             qPrintable(QStringLiteral("%1 of %2").arg(onLine).arg(perimeter)));

    QVERIFY(noFocus());
    QCOMPARE(shot(), before);
}

void tst_Form1_commands::tabWalksWhatShows_data()
{
    // The commands run first (their indices), and the controls Tab then walks
    // through from the FileName icon, round to it again.
    QTest::addColumn<bool>("collapse");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QStringList>("walk");

    const QStringList icons{QStringLiteral("Image2"), QStringLiteral("Image3"),
                            QStringLiteral("Image4"), QStringLiteral("Image5")};
    const QStringList buttons{QStringLiteral("cmd(0)"), QStringLiteral("cmd(1)"),
                              QStringLiteral("cmd(2)"), QStringLiteral("cmd(3)")};
    const QString fileName = QStringLiteral("Image1");
    QTest::newRow("compact") << true << QList<int>() << icons + QStringList{fileName};
    QTest::newRow("expanded") << false << QList<int>() << icons + buttons + QStringList{fileName};
    QTest::newRow("log shown") << false << QList<int>{2}
                               << icons + QStringList{QStringLiteral("Text2")} + buttons +
                                      QStringList{fileName};
    QTest::newRow("log hidden again")
        << false << QList<int>{2, 2} << icons + buttons + QStringList{fileName};
    QTest::newRow("collapsed with the log shown")
        << true << QList<int>{2} << icons + QStringList{fileName};
}

// Only what lies inside the window is shown: Tab walks through that and
// nothing below the window's edge, and a screen reader finds the rest there
// but not visible.
void tst_Form1_commands::tabWalksWhatShows()
{
    QFETCH(bool, collapse);
    QFETCH(QList<int>, commands);
    QFETCH(QStringList, walk);

    const std::unique_ptr<Form1> form = makeForm(m_program, QStringLiteral("$T/dest"));
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    for (const int index : commands)
        form->actions().at(index)->trigger();
    if (collapse)
        QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("Image5")), Qt::LeftButton);
    QCOMPARE(form->Expanded(), !collapse);

    const auto nameOf = [&form](QWidget *widget) {
        for (int i = 0; i < 4; ++i) {
            if (form->cmd(i)->control()->isAncestorOf(widget))
                return QStringLiteral("cmd(%1)").arg(i);
        }
        return widget ? widget->objectName() : QStringLiteral("nothing");
    };
    form->Image(1)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(form->Image(1)->hasFocus());
    QStringList walked;
    for (qsizetype step = 0; step < walk.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << nameOf(QApplication::focusWidget());
    }
    QCOMPARE(walked, walk);

    const auto shown = [&](QWidget *control) {
        const QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
        QVERIFY(iface);
        QCOMPARE(!iface->state().invisible, walk.contains(nameOf(control)));
    };
    for (int i = 0; i < 4; ++i)
        shown(form->cmd(i)->control());
    shown(form->findChild<QWidget *>(QStringLiteral("Text2")));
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
    QTest::newRow("only the header") << "$P"
                                     << ""
                                     << "" << beside;
    QTest::newRow("drop entries") << "$P" << entries << "" << beside;
    QTest::newRow("ending in a destination line: two CR LF at the end")
        << "$P" << entries + QStringLiteral("Dest.path: /srv/x\r\n") << "" << beside;
    QTest::newRow("beyond ASCII") << "$P" << QStringLiteral("\r\n<Caf\u00e9_\u65e5\u672c>") << ""
                                  << beside;
    QTest::newRow("a longer earlier log is replaced") << "$P"
                                                      << ""
                                                      << "file" << beside;
    QTest::newRow("a link is followed") << "$P" << entries << "link" << beside;
    QTest::newRow("a link to a FIFO") << "$P" << entries << "fifo" << beside;
    QTest::newRow("read-only folder") << "$P"
                                      << ""
                                      << "read-only" << user;
    QTest::newRow("folder gone") << "$T/gone"
                                 << ""
                                 << "" << user;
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
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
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
    QCOMPARE(readAll(logFile),
             (header(expand(QStringLiteral("$T/dest"))) + QStringLiteral("Dest.path: ") +
              expand(QStringLiteral("$T/other")) + crlf + crlf)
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
