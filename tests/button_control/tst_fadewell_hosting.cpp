// Fadewell hosted in a window the way the workbench hosts it: through the
// toolkit only, from the library beside the executable. Nothing in this
// program loads or links Fadewell itself, so what the toolkit does with the
// library after the window goes is what a real host sees.

#include "QuavButtonIds.h"
#include "dispatch.h"
#include "server.h"
#include "windowdescription.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLibrary>
#include <QtTest>
#include <memory>

using namespace fadewell;

namespace {

QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

// A window of four command buttons in a control array, as stored, with the
// captions given; a button without one shows the control's own default.
tk::WindowDescription commandWindow(const QStringList &captions = {})
{
    tk::WindowDescription window;
    window.name = QStringLiteral("Form1");
    window.references.append({QString::fromLatin1(kLibraryName), kLibraryId, kLibraryMajor,
                              kLibraryMinor, QStringLiteral("Fadewell")});
    for (int index = 0; index < 4; ++index) {
        tk::HostedControlDesc button;
        button.name = QStringLiteral("Command1");
        button.index = index;
        button.classId = QString::fromLatin1(kProgId);
        button.top = index * 390;
        button.width = 2610;
        button.height = 390;
        button.properties.set(QStringLiteral("appearance"), 13);
        if (index < captions.size())
            button.properties.set(QStringLiteral("caption"), captions[index]);
        window.controls.append(button);
    }
    return window;
}

} // namespace

class FadewellHostingTest : public QObject
{
    Q_OBJECT

private slots:
    void valuesOutliveTheWindow();
    void accessKeysClickThroughTheWindow_data();
    void accessKeysClickThroughTheWindow();
    void lateBindingKeepsAutomationTypes_data();
    void lateBindingKeepsAutomationTypes();
    void screenReaderPressesThroughTheWindow_data();
    void screenReaderPressesThroughTheWindow();
};

// The host reads a caption, describes the window and closes it; afterwards
// every value it got from the buttons is still intact: the caption, the last
// change name, the described bag keys and the saved description. The library
// says it could be unloaded now, and stays loaded.
void FadewellHostingTest::valuesOutliveTheWindow()
{
    QString caption;
    QString lastChange;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    tk::WindowDescription described;
    {
        QWidget form;
        auto window = std::make_unique<tk::HostedWindow>(
            &form, tk::Activator(tk::ComponentRegistry::DefaultPath(), binFolder()));
        window->PropertyChangedSink = [&lastChange](tk::HostedControl &, const QString &name) {
            lastChange = name;
        };
        const vbase::Result<> created = window->Create(commandWindow());
        QVERIFY2(created, qPrintable(created.error().text));
        QCOMPARE(window->controls().size(), std::size_t(4));
        const tk::HostedControl *first = window->control(QStringLiteral("Command1"), 0);
        QVERIFY(first);
        const tk::DispatchResult got = tk::DispGet(first->handle, dispid::Caption);
        QVERIFY2(got, qPrintable(got.error));
        caption = got.value.toString();
        described = window->Describe();
        // Borrowed: valid only while the toolkit keeps the library loaded.
        QLibrary library(binFolder() + QStringLiteral("/Fadewell"));
        canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(library.resolve("DllCanUnloadNow"));
        library.unload();
        QVERIFY(canUnloadNow);
        QCOMPARE(canUnloadNow(), tk::kFalse);
        window.reset();
    }

    QCOMPARE(caption.toUtf8(), QByteArray("Quav"));
    QCOMPARE(lastChange.toUtf8(), QByteArray("BorderColorBottom"));
    QCOMPARE(described.controls.size(), 4);
    for (const tk::HostedControlDesc &button : std::as_const(described.controls)) {
        QStringList keys;
        for (const auto &entry : button.properties.entries())
            keys.append(QString::fromUtf8(entry.first.toUtf8()));
        QCOMPARE(keys, (QStringList{QStringLiteral("_extentx"), QStringLiteral("_extenty"),
                                    QStringLiteral("Appearance")}));
    }
    const vbase::Result<QByteArray> saved = tk::WriteWindowDescription(described);
    QVERIFY2(saved, qPrintable(saved.error().text));
    QVERIFY(saved->contains("\"Appearance\""));
    const vbase::Result<tk::WindowDescription> reread = tk::ReadWindowDescription(*saved);
    QVERIFY2(reread, qPrintable(reread.error().text));
    QCOMPARE(*reread, described);

    QCOMPARE(canUnloadNow(), tk::kOk);
}

void FadewellHostingTest::accessKeysClickThroughTheWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("clicked"); // index of the button, or -1
    QTest::newRow("Alt+Q") << int(Qt::Key_Q) << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("Alt+V") << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::AltModifier) << 1;
    QTest::newRow("Q alone") << int(Qt::Key_Q) << Qt::KeyboardModifiers() << -1;
    QTest::newRow("Alt+L after a doubled mark")
        << int(Qt::Key_L) << Qt::KeyboardModifiers(Qt::AltModifier) << -1;
    QTest::newRow("Alt+E of a disabled button")
        << int(Qt::Key_E) << Qt::KeyboardModifiers(Qt::AltModifier) << -1;
}

// Alt and a button's marked letter, typed into the hosting window, raise that
// button's Click and no other event; the caption keeps its marks.
void FadewellHostingTest::accessKeysClickThroughTheWindow()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, clicked);
    QWidget form;
    form.resize(200, 120);
    tk::HostedWindow window(&form,
                            tk::Activator(tk::ComponentRegistry::DefaultPath(), binFolder()));
    QList<tk::HostedEvent> events;
    window.EventSink = [&events](const tk::HostedEvent &event) { events.append(event); };
    const vbase::Result<> created =
        window.Create(commandWindow({QStringLiteral("&Quit"), QStringLiteral("Sa&ve"),
                                     QStringLiteral("Save && Load"), QStringLiteral("&Exit")}));
    QVERIFY2(created, qPrintable(created.error().text));
    const tk::HostedControl *disabled = window.control(QStringLiteral("Command1"), 3);
    QVERIFY(disabled);
    QVERIFY(tk::DispLet(disabled->handle, dispid::Enabled, false));
    const tk::DispatchResult caption =
        tk::DispGet(window.control(QStringLiteral("Command1"), 0)->handle, dispid::Caption);
    QCOMPARE(caption.value.toString(), QStringLiteral("&Quit"));

    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    events.clear();
    QTest::keyClick(&form, Qt::Key(key), modifiers);
    if (clicked < 0) {
        QVERIFY(events.isEmpty());
        return;
    }
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].event, QStringLiteral("Click"));
    QCOMPARE(events[0].index, clicked);
}

void FadewellHostingTest::lateBindingKeepsAutomationTypes_data()
{
    QTest::addColumn<int>("dispId");
    QTest::addColumn<QVariant>("let");
    QTest::addColumn<QVariant>("got");
    QTest::addColumn<bool>("byReference");
    tk::FontDesc font;
    font.name = QStringLiteral("Courier New");
    font.size = 10;
    font.charset = 177;
    const auto colour = [](quint32 bits) { return QVariant(static_cast<qint32>(bits)); };
    QTest::newRow("ForeColor, a system colour")
        << int(dispid::ForeColor) << QVariant(0x80000008u) << colour(0x80000008u) << false;
    QTest::newRow("BackColorTop as hex text")
        << int(dispid::BackColorTop) << QVariant(QStringLiteral("&H80000005"))
        << colour(0x80000005u) << false;
    QTest::newRow("BackColorBottom")
        << int(dispid::BackColorBottom) << QVariant(0x123456) << colour(0x123456) << false;
    QTest::newRow("BorderColorTop")
        << int(dispid::BorderColorTop) << QVariant(255) << colour(255) << false;
    QTest::newRow("BorderColorBottom all bits")
        << int(dispid::BorderColorBottom) << QVariant(-1) << colour(0xFFFFFFFFu) << false;
    QTest::newRow("Appearance beyond the presets")
        << int(dispid::Appearance) << QVariant(16) << QVariant(qint32(16)) << false;
    QTest::newRow("Font with its character set")
        << int(dispid::Font) << QVariant::fromValue(font) << QVariant::fromValue(font) << true;
    QTest::newRow("Caption") << int(dispid::Caption) << QVariant(QStringLiteral("&Log"))
                             << QVariant(QStringLiteral("&Log")) << false;
    QTest::newRow("Enabled") << int(dispid::Enabled) << QVariant(false) << QVariant(false) << false;
}

// A host binding late by dispatch identifier sets and reads each property in
// its automation type (a colour as the 32-bit &H00BBGGRR, system colours
// included; a font with its character set), whatever types forms use.
void FadewellHostingTest::lateBindingKeepsAutomationTypes()
{
    QFETCH(int, dispId);
    QFETCH(QVariant, let);
    QFETCH(QVariant, got);
    QFETCH(bool, byReference);
    QWidget form;
    tk::HostedWindow window(&form,
                            tk::Activator(tk::ComponentRegistry::DefaultPath(), binFolder()));
    const vbase::Result<> created = window.Create(commandWindow());
    QVERIFY2(created, qPrintable(created.error().text));
    const tk::HostedControl *button = window.control(QStringLiteral("Command1"), 0);
    QVERIFY(button);
    const tk::DispatchResult set = tk::Invoke(
        button->handle, dispId, byReference ? tk::InvokeKind::SetRef : tk::InvokeKind::Let, {let});
    QVERIFY2(set, qPrintable(set.error));
    const tk::DispatchResult read = tk::DispGet(button->handle, dispId);
    QVERIFY2(read, qPrintable(read.error));
    QCOMPARE(read.value.metaType(), got.metaType());
    QCOMPARE(read.value, got);
}

void FadewellHostingTest::screenReaderPressesThroughTheWindow_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("first") << 0 << "Quit" << true;
    QTest::newRow("second") << 1 << "Save" << true;
    QTest::newRow("doubled mark") << 2 << "Save & Load" << true;
    QTest::newRow("disabled") << 3 << "Exit" << false;
}

// The library's interface reaches a host that knows nothing of it: each
// button is a push button named by its caption and described by the tooltip
// the host's site holds, and its press raises that button's Click.
void FadewellHostingTest::screenReaderPressesThroughTheWindow()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, clicks);
    QWidget form;
    tk::HostedWindow window(&form,
                            tk::Activator(tk::ComponentRegistry::DefaultPath(), binFolder()));
    QList<tk::HostedEvent> events;
    window.EventSink = [&events](const tk::HostedEvent &event) { events.append(event); };
    const vbase::Result<> created =
        window.Create(commandWindow({QStringLiteral("&Quit"), QStringLiteral("Sa&ve"),
                                     QStringLiteral("Save && Load"), QStringLiteral("&Exit")}));
    QVERIFY2(created, qPrintable(created.error().text));
    tk::HostedControl *button = window.control(QStringLiteral("Command1"), index);
    QVERIFY(button);
    QVERIFY(
        tk::DispLet(window.control(QStringLiteral("Command1"), 3)->handle, dispid::Enabled, false));
    button->site.SetToolTipText(QStringLiteral("tip %1").arg(index));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button->control());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("tip %1").arg(index));
    QCOMPARE(bool(iface->state().disabled), !clicks);
    QVERIFY(iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::sendPostedEvents();
    QCOMPARE(events.size(), clicks ? 1 : 0);
    if (clicks) {
        QCOMPARE(events[0].event, QStringLiteral("Click"));
        QCOMPARE(events[0].index, index);
    }
}

QTEST_MAIN(FadewellHostingTest)

#include "tst_fadewell_hosting.moc"
