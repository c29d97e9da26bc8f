// What assistive technology sees of a button: its role, its name from the
// caption, its description from the host's tooltip, its state, and the press
// action that raises Click as a mouse click does.

#include "QuavButtonIds.h"
#include "quavhost.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

using namespace fadewell;

namespace {
// The pointer belongs to Qt's accessibility cache: it is not deleted here, and it goes stale once
// the button is destroyed. Qt returns null for an object it has no interface for; the first test
// checks for that, the later ones use the result directly.
QAccessibleInterface *accessibleOf(const QuavHost &host)
{
    return QAccessible::queryAccessibleInterface(host.button.get());
}
} // namespace

class TestQuavButtonAccessible : public QObject
{
    Q_OBJECT
private slots:
    void pushButtonWithoutParts();
    void nameIsShownCaption_data();
    void nameIsShownCaption();
    void descriptionIsHostTooltip_data();
    void descriptionIsHostTooltip();
    void unavailableWhileDisabled_data();
    void unavailableWhileDisabled();
    void pressRaisesClick_data();
    void pressRaisesClick();
    void pressAfterTheButtonWent();
    void accessKeyIsThePressBinding_data();
    void accessKeyIsThePressBinding();
};

void TestQuavButtonAccessible::pushButtonWithoutParts()
{
    QuavHost host;
    QAccessibleInterface *iface = accessibleOf(host);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    // The panels and the caption are the face: a screen reader meets one button.
    QCOMPARE(iface->childCount(), 0);
    QVERIFY(!iface->child(0));
    QCOMPARE(iface->object(), host.button.get());
    QVERIFY(iface->state().focusable);
    QVERIFY(iface->actionInterface());
    // The whole list is compared, so a second action, such as setting the focus, would fail here
    // as much as a missing press.
    QCOMPARE(iface->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
}

void TestQuavButtonAccessible::nameIsShownCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Show log"
                           << "Show log";
    QTest::newRow("access key") << "E&xit"
                                << "Exit";
    QTest::newRow("access key first") << "&Destination path"
                                      << "Destination path";
    QTest::newRow("doubled ampersand") << "HowTo && About"
                                       << "HowTo & About";
    // Read from the left: the first two ampersands make one literal ampersand, the third marks F
    // as the access key and drops out, so &&&Fish is shown as &Fish.
    QTest::newRow("doubled, then a key") << "&&&Fish"
                                         << "&Fish";
    QTest::newRow("last lone ampersand") << "Go&"
                                         << "Go";
    QTest::newRow("empty") << ""
                           << "";
}

void TestQuavButtonAccessible::nameIsShownCaption()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QuavHost host;
    QAccessibleInterface *iface = accessibleOf(host);
    // Set after the interface exists: the name follows the caption.
    host.button->SetCaption(caption);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void TestQuavButtonAccessible::descriptionIsHostTooltip_data()
{
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("none") << "";
    QTest::newRow("a folder") << "/srv/drops";
    QTest::newRow("no value") << "<no value>";
}

void TestQuavButtonAccessible::descriptionIsHostTooltip()
{
    QFETCH(QString, tooltip);
    QuavHost host;
    host.button->SetCaption(QStringLiteral("Destination path"));
    QAccessibleInterface *iface = accessibleOf(host);
    // A first text gives the empty row its meaning: a description that never followed the tooltip
    // would otherwise pass it. The second read shows that the same interface follows a change.
    host.site.SetToolTipText(QStringLiteral("earlier"));
    QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("earlier"));
    host.site.SetToolTipText(tooltip);
    QCOMPARE(iface->text(QAccessible::Description), tooltip);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Destination path"));
}

void TestQuavButtonAccessible::unavailableWhileDisabled_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void TestQuavButtonAccessible::unavailableWhileDisabled()
{
    QFETCH(bool, enabled);
    QuavHost host;
    QAccessibleInterface *iface = accessibleOf(host);
    host.button->SetEnabled(enabled);
    // The state flag is a one-bit field of a wider integer type; the cast gives QCOMPARE two
    // operands of type bool. Each row goes through both states: the row true expects false here
    // and true after the second call.
    QCOMPARE(bool(iface->state().disabled), !enabled);
    host.button->SetEnabled(!enabled);
    QCOMPARE(bool(iface->state().disabled), enabled);
}

void TestQuavButtonAccessible::pressRaisesClick_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("disableBeforeItRuns");
    QTest::addColumn<QList<qint32>>("raised");
    QTest::newRow("enabled") << true << false << QList<qint32>{eventid::Click};
    QTest::newRow("disabled") << false << false << QList<qint32>{};
    // The button is enabled when the action is asked for and disabled before delivery. No Click
    // may come, so the state at delivery counts, not just the state at the request.
    QTest::newRow("disabled before it runs") << true << true << QList<qint32>{};
}

void TestQuavButtonAccessible::pressRaisesClick()
{
    QFETCH(bool, enabled);
    QFETCH(bool, disableBeforeItRuns);
    QFETCH(QList<qint32>, raised);
    QuavHost host;
    host.button->SetEnabled(enabled);
    QAccessibleInterface *iface = accessibleOf(host);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The Click handler may open a modal window: it runs after the call.
    QVERIFY(host.events.isEmpty());
    if (disableBeforeItRuns)
        host.button->SetEnabled(false);
    // Delivers at once what is posted to the button, without an event loop. A press queued on
    // another object would not be reached, and the enabled row would fail.
    QCoreApplication::sendPostedEvents(host.button.get());
    QCOMPARE(host.eventIds(), raised);
    if (!raised.isEmpty())
        QCOMPARE(host.events[0].args, QVariantList());
    // Nothing else the button might raise: no other action, no key.
    iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    // The name of the event is not the name of an action. The record is not cleared in between, so
    // the enabled row still expects exactly one Click and the other two none.
    iface->actionInterface()->doAction(QStringLiteral("Click"));
    QCoreApplication::sendPostedEvents(host.button.get());
    QCOMPARE(host.eventIds(), raised);
}

void TestQuavButtonAccessible::pressAfterTheButtonWent()
{
    auto host = std::make_unique<QuavHost>();
    QList<qint32> raised;
    // Collected outside the host, because the host and what it records are gone by the time of the
    // check.
    host->onEvent = [&raised](qint32 id, const QVariantList &) { raised.append(id); };
    QAccessibleInterface *iface = accessibleOf(*host);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    host.reset();
    // Without a receiver this delivers everything still posted. Qt drops the events of a destroyed
    // object, so the press queued before the reset must not run. The interface pointer is dangling
    // from the reset on and is not used again.
    QCoreApplication::sendPostedEvents();
    QVERIFY(raised.isEmpty());
}

void TestQuavButtonAccessible::accessKeyIsThePressBinding_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("bindings");
    QTest::newRow("key") << "E&xit" << QStringList{QStringLiteral("Alt+X")};
    QTest::newRow("none") << "Exit" << QStringList{};
    QTest::newRow("doubled ampersand only") << "A && B" << QStringList{};
}

void TestQuavButtonAccessible::accessKeyIsThePressBinding()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, bindings);
    QuavHost host;
    host.button->SetCaption(caption);
    QAccessibleActionInterface *actions = accessibleOf(host)->actionInterface();
    // The binding names the key in upper case with its modifier, so E&xit gives Alt+X. Without a
    // marked character the list is empty, not a list with an empty string; a doubled ampersand
    // marks nothing.
    QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()), bindings);
}

QTEST_MAIN(TestQuavButtonAccessible)
#include "tst_quavbutton_accessible.moc"
