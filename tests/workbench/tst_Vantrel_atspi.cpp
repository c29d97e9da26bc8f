// The real Vantrel program as a screen reader meets it: on an X server and a
// session bus of its own, with the accessibility bus that the session bus
// starts, read and driven through AT-SPI by pyatspi, as Orca does. The
// client is a small script run by the system's Python, where the Debian
// module lives.

#include "testfiles.h"
#include "testlimit.h"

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
    void whatAScreenReaderHears();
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
    int client(const QStringList &args, QByteArray *output = nullptr) const;
    // Gives the program's window the keyboard focus, as a window manager
    // would on a click; its X id, empty when it has none.
    QString focusWindow() const;

    std::unique_ptr<QTemporaryDir> m_installed; // the build, installed as a user installs it
    QString m_programFolder;                    // its bin folder
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_bus;
    QString m_busAddress;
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
    QProcess install;
    install.setProcessChannelMode(QProcess::ForwardedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                   QStringLiteral("--prefix"), m_installed->path()});
    QVERIFY(install.waitForFinished(testlimit::untilTheTestEnds()));
    QCOMPARE(install.exitCode(), 0);
    m_programFolder = m_installed->filePath(QStringLiteral(BIN_DIR));
    QVERIFY(QFileInfo(m_programFolder + QStringLiteral("/Vantrel")).isExecutable());
}

void tst_Vantrel_atspi::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString runtime = m_dir->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A session bus of the test's own; the accessibility bus it starts on
    // demand keeps its socket in the test's runtime folder.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessEnvironment(m_env);
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    QVERIFY(m_bus->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(m_bus->canReadLine() || m_bus->state() == QProcess::NotRunning,
                             testlimit::untilTheTestEnds());
    m_busAddress = QString::fromLatin1(m_bus->readLine()).trimmed();
    QVERIFY(!m_busAddress.isEmpty());
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
}

void tst_Vantrel_atspi::cleanup()
{
    if (m_vantrel && m_vantrel->state() != QProcess::NotRunning) {
        m_vantrel->kill();
        m_vantrel->waitForFinished(5000);
    }
    m_vantrel.reset();
    // The accessibility bus ends with the session bus it was started from.
    if (m_bus) {
        m_bus->terminate();
        if (!m_bus->waitForFinished(5000))
            m_bus->kill();
        m_bus.reset();
    }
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

// Every control of the strip, with what a screen reader says of it; the
// whole reading is printed for the record.
void tst_Vantrel_atspi::whatAScreenReaderHears()
{
    QVERIFY(start());
    QVERIFY(QTest::qWaitFor(
        [this] { return find(QStringLiteral("push button"), QStringLiteral("Exit")).has_value(); },
        30000));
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
        const char *role;
        const char *name;
        const char *description;
        QStringList actions;
    };
    const QString press = QStringLiteral("Press");
    const QList<Expected> controls{
        {"frame", "Vorla-Downloader", "", {}},
        {"image", "FileName", "waiting for a drop", {QStringLiteral("SetFocus")}},
        {"image", "Text", "refuses drops until a name is given", {QStringLiteral("SetFocus")}},
        {"image", "Image", "refuses drops until a name is given", {QStringLiteral("SetFocus")}},
        {"image", "Zip", "refuses drops until a name is given", {QStringLiteral("SetFocus")}},
        {"text", "Log", "", {QStringLiteral("SetFocus")}},
        {"push button", "HowTo + About", "", {press}},
        {"push button", "Destination path", "/srv/drops", {press}},
        {"push button", "Show log", "", {press}},
        {"push button", "Exit", "", {press}},
    };
    for (const Expected &control : controls) {
        const QString what =
            QStringLiteral("%1 %2").arg(QLatin1String(control.role), QLatin1String(control.name));
        const auto it = std::find_if(all->cbegin(), all->cend(), [&](const Seen &seen) {
            return seen.role == QLatin1String(control.role) &&
                   seen.name == QLatin1String(control.name);
        });
        QVERIFY2(it != all->cend(), qPrintable(what));
        QCOMPARE(it->description, QString::fromLatin1(control.description));
        QCOMPARE(it->actions, control.actions);
        QVERIFY2(it->states.contains(QLatin1String("enabled")), qPrintable(what));
        QVERIFY2(it->states.contains(QLatin1String("showing")), qPrintable(what));
    }
    const std::optional<Seen> log = find(QStringLiteral("text"), QStringLiteral("Log"));
    QVERIFY(log);
    QVERIFY(log->states.contains(QLatin1String("read only")));
    QVERIFY(!log->states.contains(QLatin1String("editable")));
    QVERIFY2(log->text.endsWith(QLatin1String("\nDest.path=/srv/drops\n")), qPrintable(log->text));
    // The panels of a button are its face, not objects of their own.
    const auto exit = std::find_if(all->cbegin(), all->cend(), [](const Seen &seen) {
        return seen.name == QLatin1String("Exit");
    });
    QVERIFY(exit + 1 == all->cend() || (exit + 1)->depth <= exit->depth);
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
// even when the command opens a modal window.
void tst_Vantrel_atspi::pressRunsTheCommand()
{
    QFETCH(QString, button);
    QFETCH(QString, role);
    QFETCH(QString, name);
    QVERIFY(start());
    QVERIFY(QTest::qWaitFor([&] { return find(QStringLiteral("push button"), button).has_value(); },
                            testlimit::untilTheTestEnds()));
    QCOMPARE(press(QStringLiteral("push button"), button), 0);
    if (role.isEmpty()) {
        QVERIFY(m_vantrel->waitForFinished(testlimit::untilTheTestEnds()));
        QCOMPARE(m_vantrel->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_vantrel->exitCode(), 0);
        const QByteArray saved = testfiles::readAll(userFolder() + QStringLiteral("/dl.log"));
        QVERIFY2(saved.endsWith("\r\nDest.path=/srv/drops\r\n\r\n"), saved.constData());
        return;
    }
    if (!QTest::qWaitFor([&] { return find(role, name).has_value(); }, 30000)) {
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
    QVERIFY(QTest::qWaitFor([&] { return find(QStringLiteral("push button"), button).has_value(); },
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
        30000));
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
    QVERIFY(QTest::qWaitFor([&] { return described("FileName", "done: My_Project"); }, 30000));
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
