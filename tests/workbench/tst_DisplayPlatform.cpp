/*
 * Checks ChooseDisplayPlatform() against a table of command lines and environments; an empty
 * result means that no platform is asked for. choice() builds the environment from each row's
 * entries alone, so the session the test runs in has no influence.
 */
#include "DisplayPlatform.h"

#include <QTest>

// Which display platform the workbench asks Qt for.
class tst_DisplayPlatform : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void tst_DisplayPlatform::choice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QByteArray>("platform");

    const QByteArray xcb("xcb");
    const QStringList program{QStringLiteral("Vantrel")};
    // Has both Wayland signs and an X display. Later rows add to it, so that one added entry or
    // argument explains the change in the result.
    const QStringList waylandSession{QStringLiteral("WAYLAND_DISPLAY=wayland-0"),
                                     QStringLiteral("XDG_SESSION_TYPE=wayland"),
                                     QStringLiteral("DISPLAY=:0")};
    QTest::newRow("Wayland session with XWayland") << program << waylandSession << xcb;
    QTest::newRow("session type only")
        << program << QStringList{"XDG_SESSION_TYPE=Wayland", "DISPLAY=:1"} << xcb;
    QTest::newRow("Wayland socket only")
        << program << QStringList{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:1"} << xcb;
    QTest::newRow("X11 session") << program << QStringList{"XDG_SESSION_TYPE=x11", "DISPLAY=:0"}
                                 << QByteArray();
    // Without DISPLAY there is no X server to connect to, so xcb is not chosen.
    QTest::newRow("Wayland without XWayland")
        << program << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"}
        << QByteArray();
    QTest::newRow("the user chose by environment")
        << program << (waylandSession + QStringList{"QT_QPA_PLATFORM=wayland"}) << QByteArray();
    QTest::newRow("an empty choice is none")
        << program << (waylandSession + QStringList{"QT_QPA_PLATFORM="}) << xcb;
    QTest::newRow("the user chose on the command line")
        << QStringList{"Vantrel", "-platform", "wayland"} << waylandSession << QByteArray();
    QTest::newRow("with two dashes")
        << QStringList{"Vantrel", "--platform", "offscreen"} << waylandSession << QByteArray();
    // The first argument is the program's own name and is not read as an option.
    QTest::newRow("a program named -platform chooses nothing")
        << QStringList{"-platform"} << waylandSession << xcb;
}

void tst_DisplayPlatform::choice()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, platform);

    QProcessEnvironment env;
    for (const QString &entry : std::as_const(environment)) {
        // Splits at the first equals sign: "QT_QPA_PLATFORM=" becomes a variable that is set but
        // empty, which the row for an empty choice needs.
        const qsizetype equals = entry.indexOf(u'=');
        env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QCOMPARE(ChooseDisplayPlatform(arguments, env), platform);
}

QTEST_APPLESS_MAIN(tst_DisplayPlatform)
#include "tst_DisplayPlatform.moc"
