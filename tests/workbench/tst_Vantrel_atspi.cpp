// The real Vantrel program as a screen reader meets it: on an X server and a
// session bus of its own, with the accessibility bus that the session bus
// starts, read and driven through AT-SPI by pyatspi, as Orca does. The
// client is a small script run by the system's Python, where the Debian
// module lives.

#include "sessionbus.h"
#include "testfiles.h"
#include "testlimit.h"
#include "testprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QString systemPython = QStringLiteral("/usr/bin/python3");

const QByteArray savedSettings =
    "[POSITION]\r\nLeft=1500\r\nTop=3000\r\n[PATHS]\r\nDestination=/srv/drops\r\n";

// One object as the screen reader reads it.
struct Seen
{
    QString role;
    QString name;
    QString description;
    QStringList states;
    QStringList actions;
    QString text;
    int depth = 0;
};

} // namespace

class tst_Vantrel_atspi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whatAScreenReaderHears_data();
    void whatAScreenReaderHears();
    void tabWalksWhatIsShown_data();
    void tabWalksWhatIsShown();
    void pressRunsTheCommand_data();
    void pressRunsTheCommand();
    void focusNamesTheButton_data();
    void focusNamesTheButton();
    void pasteHeardAsTheIconsState_data();
    void pasteHeardAsTheIconsState();

private:
    // Starts the program from a folder of the test's own, with the settings
    // given, on the test's session bus; false when it did not start.
    bool start();
    // The installed program's configuration folder, the test's own.
    QString userFolder() const { return m_dir->filePath(QStringLiteral("config/Vantrel")); }
    // The program's objects as AT-SPI shows them; nothing while it is not
    // registered on the accessibility bus.
    std::optional<QList<Seen>> tree() const;
    // The first object with that role and name.
    std::optional<Seen> find(const QString &role, const QString &name) const;
    // Runs the press action of the showing object with role and name.
    int press(const QString &role, const QString &name) const;
    // Presses each of the push buttons named, the next once it shows; false
    // when one did not come up.
    bool pressInTurn(const QStringList &buttons) const;
    // Whether the object with that role and name is there and showing.
    bool showing(const QString &role, const QString &name) const;
    int client(const QStringList &args, QByteArray *output = nullptr) const;
    // Gives the program's window the keyboard focus, as a window manager
    // would on a click; its X id, empty when it has none.
    QString focusWindow() const;

    std::unique_ptr<QTemporaryDir> m_installed; // the build, installed as a user installs it
    QString m_programFolder;                    // its bin folder
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SessionBus> m_bus;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_vantrel;
};

void tst_Vantrel_atspi::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty(),
             "dbus-daemon is not installed (scripts/setup.sh installs it)");
    QProcess probe;
    probe.start(systemPython, {QStringLiteral("-c"), QStringLiteral("import pyatspi")});
    QVERIFY2(probe.waitForFinished(testlimit::untilTheTestEnds()) && probe.exitCode() == 0,
             "the system's Python has no pyatspi (scripts/setup.sh installs python3-pyatspi "
             "and at-spi2-core)");

    m_installed = std::make_unique<QTemporaryDir>();
    QVERIFY(m_installed->isValid());
    QVERIFY(installBuild(QStringLiteral(CMAKE_COMMAND), QStringLiteral(BUILD_DIR),
                         m_installed->path()));
    m_programFolder = m_installed->filePath(QStringLiteral(BIN_DIR));
    QVERIFY(QFileInfo(m_programFolder + QStringLiteral("/Vantrel")).isExecutable());
}

void tst_Vantrel_atspi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The installed program's configuration folder lies in the test's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_bus = std::make_unique<SessionBus>(m_dir->filePath(QStringLiteral("runtime")), env);
    QVERIFY(m_bus->start());
    m_env = m_bus->environment();
}

void tst_Vantrel_atspi::cleanup()
{
    if (m_vantrel && m_vantrel->state() != QProcess::NotRunning) {
        m_vantrel->kill();
        m_vantrel->waitForFinished(5000);
    }
    m_vantrel.reset();
    m_bus.reset();
    m_dir.reset();
}

bool tst_Vantrel_atspi::start()
{
    // The installed program; its settings file and dl.log lie in its user
    // configuration folder, which is new for each run: each starts from the
    // same settings and without a log.
    if (!QDir().mkpath(userFolder()) ||
        !testfiles::writeBytes(userFolder() + QStringLiteral("/Vantrel.ini"), savedSettings))
        return false;
    const QString program = QDir(m_programFolder).filePath(QStringLiteral("Vantrel"));

    QProcessEnvironment env = m_env;
    // What a desktop with a screen reader running sets.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    m_vantrel = std::make_unique<QProcess>();
    m_vantrel->setProcessEnvironment(env);
    m_vantrel->start(program, {});
    return m_vantrel->waitForStarted(testlimit::untilTheTestEnds());
}

int tst_Vantrel_atspi::client(const QStringList &args, QByteArray *output) const
{
    QProcess process;
    process.setProcessEnvironment(m_env);
    process.start(
        systemPython,
        QStringList{QStringLiteral(ATSPI_CLIENT), QString::number(m_vantrel->processId())} + args);
    if (!process.waitForFinished(testlimit::untilTheTestEnds()) ||
        process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

std::optional<QList<Seen>> tst_Vantrel_atspi::tree() const
{
    QByteArray output;
    if (client({QStringLiteral("tree")}, &output) != 0)
        return std::nullopt;
    QList<Seen> seen;
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        seen.append(
            {o.value(QLatin1String("role")).toString(), o.value(QLatin1String("name")).toString(),
             o.value(QLatin1String("description")).toString(),
             o.value(QLatin1String("states")).toVariant().toStringList(),
             o.value(QLatin1String("actions")).toVariant().toStringList(),
             o.value(QLatin1String("text")).toString(), o.value(QLatin1String("depth")).toInt()});
    }
    return seen;
}

std::optional<Seen> tst_Vantrel_atspi::find(const QString &role, const QString &name) const
{
    if (const auto all = tree()) {
        for (const Seen &seen : *all) {
            if (seen.role == role && seen.name == name)
                return seen;
        }
    }
    return std::nullopt;
}

QString tst_Vantrel_atspi::focusWindow() const
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--pid"), QString::number(m_vantrel->processId()),
                  QStringLiteral("--name"), QStringLiteral("^Vorla-Downloader$")});
    if (!search.waitForFinished(testlimit::untilTheTestEnds()))
        return QString();
    const QString window =
        QString::fromLatin1(search.readAllStandardOutput()).trimmed().split(u'\n').first();
    if (window.isEmpty() ||
        QProcess::execute(QStringLiteral("xdotool"),
                          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) != 0)
        return QString();
    return window;
}

int tst_Vantrel_atspi::press(const QString &role, const QString &name) const
{
    return client({QStringLiteral("press"), role, name});
}

bool tst_Vantrel_atspi::showing(const QString &role, const QString &name) const
{
    const std::optional<Seen> seen = find(role, name);
    return seen && seen->states.contains(QLatin1String("showing"));
}

bool tst_Vantrel_atspi::pressInTurn(const QStringList &buttons) const
{
    const QString pushButton = QStringLiteral("push button");
    for (const QString &button : buttons) {
        if (!QTest::qWaitFor([&] { return showing(pushButton, button); },
                             testlimit::untilTheTestEnds()) ||
            press(pushButton, button) != 0)
            return false;
    }
    return true;
}

void tst_Vantrel_atspi::whatAScreenReaderHears_data()
{
    // The push buttons pressed first, each once it shows; the name the arrow
    // then has, and what shows below the drop strip.
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QString>("arrow");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("log");
    QTest::addColumn<QString>("logButton"); // the Show log button's name

    QTest::newRow("compact") << QStringList() << "Expand" << false << false << "Show log";
    QTest::newRow("expanded") << QStringList{QStringLiteral("Expand")} << "Collapse" << true
                              << false << "Show log";
    QTest::newRow("log shown") << QStringList{QStringLiteral("Expand"), QStringLiteral("Show log")}
                               << "Collapse" << true << true << "Hide log";
    QTest::newRow("collapsed again")
        << QStringList{QStringLiteral("Expand"), QStringLiteral("Show log"),
                       QStringLiteral("Collapse")}
        << "Expand" << false << false << "Hide log";
}

// Every control of the strip, with what a screen reader says of it: those
// that lie inside the window show, those below its edge are there but do
// not show. The whole reading is printed for the record.
void tst_Vantrel_atspi::whatAScreenReaderHears()
{
    QFETCH(QStringList, pressed);
    QFETCH(QString, arrow);
    QFETCH(bool, buttons);
    QFETCH(bool, log);
    QFETCH(QString, logButton);

    QVERIFY(start());
    QVERIFY(QTest::qWaitFor(
        [this] { return find(QStringLiteral("push button"), QStringLiteral("Exit")).has_value(); },
        testlimit::untilTheTestEnds()));
    QVERIFY(pressInTurn(pressed));
    QVERIFY(QTest::qWaitFor([&] { return showing(QStringLiteral("push button"), arrow); },
                            testlimit::untilTheTestEnds()));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return showing(QStringLiteral("push button"), QStringLiteral("Exit")) == buttons &&
                   showing(QStringLiteral("text"), QStringLiteral("Log")) == log;
        },
        testlimit::untilTheTestEnds()));
    const std::optional<QList<Seen>> all = tree();
    QVERIFY(all);
    for (const Seen &seen : *all) {
        qInfo("%s%s \"%s\" description \"%s\" actions [%s] states [%s]",
              qPrintable(QString(seen.depth * 2, u' ')), qPrintable(seen.role),
              qPrintable(seen.name), qPrintable(seen.description),
              qPrintable(seen.actions.join(u',')), qPrintable(seen.states.join(u',')));
    }

    struct Expected
    {
        QString role;
        QString name;
        const char *description;
        QStringList actions;
        bool showing;
    };
    const QString press = QStringLiteral("Press");
    const QStringList setFocus{QStringLiteral("SetFocus")};
    const QString pushButton = QStringLiteral("push button");
    const QList<Expected> controls{
        {QStringLiteral("frame"), QStringLiteral("Vorla-Downloader"), "", {}, true},
        {QStringLiteral("image"), QStringLiteral("FileName"), "waiting for a drop", setFocus, true},
        {QStringLiteral("image"), QStringLiteral("Text"), "refuses drops until a name is given",
         setFocus, true},
        {QStringLiteral("image"), QStringLiteral("Image"), "refuses drops until a name is given",
         setFocus, true},
        {QStringLiteral("image"), QStringLiteral("Zip"), "refuses drops until a name is given",
         setFocus, true},
        {pushButton, arrow, "", {press}, true},
        {QStringLiteral("text"), QStringLiteral("Log"), "", setFocus, log},
        {pushButton, QStringLiteral("HowTo + About"), "", {press}, buttons},
        {pushButton, QStringLiteral("Destination path"), "/srv/drops", {press}, buttons},
        {pushButton, logButton, "", {press}, buttons},
        {pushButton, QStringLiteral("Exit"), "", {press}, buttons},
    };
    for (const Expected &control : controls) {
        const QString what = control.role + u' ' + control.name;
        const auto it = std::find_if(all->cbegin(), all->cend(), [&](const Seen &seen) {
            return seen.role == control.role && seen.name == control.name;
        });
        QVERIFY2(it != all->cend(), qPrintable(what));
        QCOMPARE(it->description, QString::fromLatin1(control.description));
        QCOMPARE(it->actions, control.actions);
        QVERIFY2(it->states.contains(QLatin1String("enabled")), qPrintable(what));
        QVERIFY2(it->states.contains(QLatin1String("showing")) == control.showing,
                 qPrintable(what));
        QVERIFY2(it->states.contains(QLatin1String("visible")) == control.showing,
                 qPrintable(what));
    }
    const std::optional<Seen> logPane = find(QStringLiteral("text"), QStringLiteral("Log"));
    QVERIFY(logPane);
    QVERIFY(logPane->states.contains(QLatin1String("read only")));
    QVERIFY(!logPane->states.contains(QLatin1String("editable")));
    QVERIFY2(logPane->text.endsWith(QLatin1String("\nDest.path=/srv/drops\n")),
             qPrintable(logPane->text));
    // The panels of a button are its face, not objects of their own.
    const auto exit = std::find_if(all->cbegin(), all->cend(), [](const Seen &seen) {
        return seen.name == QLatin1String("Exit");
    });
    QVERIFY(exit + 1 == all->cend() || (exit + 1)->depth <= exit->depth);
}

void tst_Vantrel_atspi::tabWalksWhatIsShown_data()
{
    // The push buttons pressed first; the controls Tab then walks through
    // from the FileName icon, round to it again.
    QTest::addColumn<QStringList>("pressed");
    QTest::addColumn<QStringList>("walk");

    const QStringList icons{QStringLiteral("Text"), QStringLiteral("Image"), QStringLiteral("Zip")};
    const QStringList buttons{QStringLiteral("HowTo + About"), QStringLiteral("Destination path")};
    const QString fileName = QStringLiteral("FileName");
    QTest::newRow("compact") << QStringList()
                             << icons + QStringList{QStringLiteral("Expand"), fileName};
    QTest::newRow("expanded") << QStringList{QStringLiteral("Expand")}
                              << icons + QStringList{QStringLiteral("Collapse")} + buttons +
                                     QStringList{QStringLiteral("Show log"), QStringLiteral("Exit"),
                                                 fileName};
    QTest::newRow("log shown")
        << QStringList{QStringLiteral("Expand"), QStringLiteral("Show log")}
        << icons + QStringList{QStringLiteral("Collapse"), QStringLiteral("Log")} + buttons +
               QStringList{QStringLiteral("Hide log"), QStringLiteral("Exit"), fileName};
}

// Tab reaches every control that lies inside the window, and only those:
// nothing below its edge.
void tst_Vantrel_atspi::tabWalksWhatIsShown()
{
    QFETCH(QStringList, pressed);
    QFETCH(QStringList, walk);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup.sh installs it)");
    QVERIFY(start());
    QVERIFY(QTest::qWaitFor(
        [this] { return find(QStringLiteral("push button"), QStringLiteral("Exit")).has_value(); },
        testlimit::untilTheTestEnds()));
    QVERIFY(pressInTurn(pressed));
    if (!pressed.isEmpty())
        QVERIFY(QTest::qWaitFor(
            [&] { return showing(QStringLiteral("push button"), QStringLiteral("Exit")); },
            testlimit::untilTheTestEnds()));
    // The keyboard focus goes to the first drop icon.
    QVERIFY(!focusWindow().isEmpty());
    QByteArray said;
    QCOMPARE(client({QStringLiteral("tabs"), QString::number(walk.size())}, &said), 0);
    QStringList walked;
    for (const QByteArray &line : said.split('\n')) {
        if (!line.isEmpty())
            walked
                << QJsonDocument::fromJson(line).object().value(QLatin1String("name")).toString();
    }
    QCOMPARE(walked, walk);
}

void tst_Vantrel_atspi::pressRunsTheCommand_data()
{
    // The button pressed, and what appears on the accessibility bus then:
    // an object of that role and name; empty role: the program has ended.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("Show log") << "Show log"
                              << "push button"
                              << "Hide log";
    QTest::newRow("HowTo + About") << "HowTo + About"
                                   << "dialog"
                                   << "About - Vorla-downloader";
    // The folder dialog shows the prompt in a label of its own.
    QTest::newRow("Destination path")
        << "Destination path"
        << "label"
        << "The destination folder is currently set to: /srv/drops. Choose your new "
           "destination folder!";
    QTest::newRow("Exit") << "Exit"
                          << ""
                          << "";
}

// The screen reader's press runs the button's command and returns at once,
// even when the command opens a modal window; the arrow's press expands the
// strip first, so that the buttons show.
void tst_Vantrel_atspi::pressRunsTheCommand()
{
    QFETCH(QString, button);
    QFETCH(QString, role);
    QFETCH(QString, name);
    QVERIFY(start());
    QVERIFY(pressInTurn({QStringLiteral("Expand"), button}));
    if (role.isEmpty()) {
        QVERIFY(m_vantrel->waitForFinished(testlimit::untilTheTestEnds()));
        QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_vantrel->exitCode(), 0);
        const QByteArray saved = testfiles::readAll(userFolder() + QStringLiteral("/dl.log"));
        QVERIFY2(saved.endsWith("\r\nDest.path=/srv/drops\r\n\r\n"), saved.constData());
        return;
    }
    if (!QTest::qWaitFor([&] { return find(role, name).has_value(); },
                         testlimit::untilTheTestEnds())) {
        QStringList windows;
        for (const Seen &seen : tree().value_or(QList<Seen>()))
            if (seen.depth == 1)
                windows << seen.role + QStringLiteral(" \"") + seen.name + u'"';
        QFAIL(qPrintable(QStringLiteral("no %1 \"%2\" among %3")
                             .arg(role, name, windows.join(QStringLiteral(", ")))));
    }
}

void tst_Vantrel_atspi::focusNamesTheButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("first") << "HowTo + About";
    QTest::newRow("last") << "Exit";
}

// Tab onto a button: the screen reader is told that the button has the
// focus, not only the panel inside it that takes the keys.
void tst_Vantrel_atspi::focusNamesTheButton()
{
    QFETCH(QString, button);
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is not installed (scripts/setup.sh installs it)");
    QVERIFY(start());
    QVERIFY(pressInTurn({QStringLiteral("Expand")}));
    QVERIFY(QTest::qWaitFor([&] { return showing(QStringLiteral("push button"), button); },
                            testlimit::untilTheTestEnds()));
    // Without a window manager the keyboard focus is given by hand.
    const QString window = focusWindow();
    QVERIFY(!window.isEmpty());
    QByteArray said;
    const int found =
        client({QStringLiteral("tab-to"), QStringLiteral("push button"), button}, &said);
    QVERIFY2(found == 0, said.constData());
}

void tst_Vantrel_atspi::pasteHeardAsTheIconsState_data()
{
    QTest::addColumn<QString>("selection"); // xclip's name for it
    QTest::addColumn<QStringList>("keys");  // typed on the FileName icon; none: a middle click
    QTest::newRow("middle click") << "primary" << QStringList{};
    QTest::newRow("Ctrl+V") << "clipboard" << QStringList{QStringLiteral("ctrl+v")};
}

// A name pasted from another program's selection onto the real program's
// FileName icon: what the screen reader then reads of the icons.
void tst_Vantrel_atspi::pasteHeardAsTheIconsState()
{
    QFETCH(QString, selection);
    QFETCH(QStringList, keys);
    for (const char *tool : {"xdotool", "xclip"})
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    QVERIFY(start());
    QVERIFY(QTest::qWaitFor(
        [&] { return find(QStringLiteral("image"), QStringLiteral("FileName")).has_value(); },
        testlimit::untilTheTestEnds()));
    const QString window = focusWindow();
    QVERIFY(!window.isEmpty());

    QProcess owner;
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          selection, QStringLiteral("-i")});
    QVERIFY(owner.waitForStarted());
    owner.write("My Project");
    owner.closeWriteChannel();
    const auto owned = [&] {
        QProcess reader;
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-o"), QStringLiteral("-selection"), selection});
        return reader.waitForFinished(testlimit::untilTheTestEnds()) &&
               reader.readAllStandardOutput() == "My Project";
    };
    QVERIFY(QTest::qWaitFor(owned, testlimit::untilTheTestEnds()));

    // The FileName icon's centre: 90 twips in, 32 pixels wide.
    QStringList input{QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                      QStringLiteral("22"), QStringLiteral("22")};
    if (keys.isEmpty())
        input << QStringLiteral("click") << QStringLiteral("2");
    else
        input << QStringLiteral("click") << QStringLiteral("1") << QStringLiteral("key") << keys;
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), input), 0);

    const auto described = [this](const char *name, const char *words) {
        const std::optional<Seen> icon = find(QStringLiteral("image"), QString::fromLatin1(name));
        return icon && icon->description == QLatin1String(words);
    };
    QVERIFY(QTest::qWaitFor([&] { return described("FileName", "done: My_Project"); },
                            testlimit::untilTheTestEnds()));
    QVERIFY(described("Text", "waiting for a drop"));
    QVERIFY(described("Zip", "waiting for a drop"));
    const std::optional<Seen> log = find(QStringLiteral("text"), QStringLiteral("Log"));
    QVERIFY(log);
    QVERIFY2(log->text.endsWith(QLatin1String("\n<My_Project>")), qPrintable(log->text));
    owner.kill();
    owner.waitForFinished();
}

QTEST_MAIN(tst_Vantrel_atspi)
#include "tst_Vantrel_atspi.moc"
