// The events a hosted button raises for mouse, keys and hover, with the
// positions it reports, at 15 and 12 twips per pixel. Input is delivered to
// the button's parts as the window system would; the hover timer reads the
// cursor, which the tests place with QCursor::setPos.

#include "QuavButtonIds.h"
#include "quavhost.h"

#include <QApplication>
#include <QCursor>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cmath>

using namespace fadewell;

namespace {
// Places the cursor at a pixel of the button.
void cursorAt(const QuavHost &host, QPoint pixel)
{
    QCursor::setPos(host.button->mapToGlobal(pixel));
}

// The pixel of the caption panel that is pixel p of the button.
QPoint onPanel(const QuavHost &host, QPoint p)
{
    return p - host.parts().pic1()->pos();
}

// Lets the running hover timer tick a few times, however long a loaded
// machine takes for them; false when it stops first.
bool hoverTicks(const QuavHost &host)
{
    const QTimer *timer = host.parts().timer1();
    QSignalSpy ticks(timer, &QTimer::timeout);
    return QTest::qWaitFor([&] { return ticks.size() >= 3 || !timer->isActive(); }) &&
           timer->isActive();
}
} // namespace

class TestQuavButtonEvents : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { tk::SetTwipsPerPixelOverride(0, 0); }

    void hoverEntersOnceThenMoves();
    void mouseOutOnFirstTickOutside();
    void iconPanelRaisesNothing();
    void mouseDownPosition_data();
    void mouseDownPosition();
    void clicks_data();
    void clicks();
    void dragOutAndReleaseOutside();
    void keysRaiseNoClick_data();
    void keysRaiseNoClick();
    void hostChangingArgumentsChangesNothing();
    void accessKeyClicks_data();
    void accessKeyClicks();
    void designModeNeverStartsTimer();
    void disabledRaisesOnlyPendingMouseOut();
};

void TestQuavButtonEvents::hoverEntersOnceThenMoves()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    moveTo(host.pic1(), onPanel(host, QPoint(41, 10)));
    moveTo(host.label1(), QPoint(1, 1));
    QCOMPARE(host.eventIds(), (QList<qint32>{eventid::MouseIn, eventid::MouseMove,
                                             eventid::MouseMove, eventid::MouseMove}));
    QCOMPARE(host.events[1].args,
             (QVariantList{qint16(0), qint16(0), float(40 * 15), float(10 * 15)}));
    QVERIFY(host.parts().timer1()->isActive());
}

// The first tick that finds the cursor outside raises MouseOut, once; coming
// back raises MouseIn again.
void TestQuavButtonEvents::mouseOutOnFirstTickOutside()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    QVERIFY(hoverTicks(host)); // ticks with the cursor inside raise nothing
    QCOMPARE(host.events.size(), 2);

    // The right and bottom edges still count as inside.
    cursorAt(host, QPoint(174, 26));
    QVERIFY(hoverTicks(host));
    QCOMPARE(host.events.size(), 2);

    cursorAt(host, QPoint(175, 10));
    QTRY_COMPARE(host.events.size(), 3);
    QCOMPARE(host.events.last().id, eventid::MouseOut);
    QVERIFY(!host.parts().timer1()->isActive());
    // Nothing left to come: what is queued is delivered.
    QCoreApplication::processEvents();
    QCOMPARE(host.events.size(), 3);

    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    QCOMPARE(host.eventIds().mid(3), (QList<qint32>{eventid::MouseIn, eventid::MouseMove}));
}

// The icon panel and its icon have no input: moving or pressing there raises
// nothing and does not press the face, and the button stays hovered.
void TestQuavButtonEvents::iconPanelRaisesNothing()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    host.events.clear();
    const QImage face = host.parts().pic1()->image();
    cursorAt(host, QPoint(5, 10));
    QWidget *icon = host.pic2();
    moveTo(icon, QPoint(5, 10));
    press(icon, QPoint(5, 10));
    release(icon, QPoint(5, 10));
    QWidget *image2 = const_cast<tk::ImageElement *>(host.parts().image2());
    press(image2, QPoint(1, 1));
    release(image2, QPoint(1, 1));
    QVERIFY(hoverTicks(host));
    QVERIFY(host.events.isEmpty());
    QCOMPARE(host.parts().pic1()->image(), face);
}

void TestQuavButtonEvents::mouseDownPosition_data()
{
    QTest::addColumn<int>("tpp");
    QTest::addColumn<QString>("element");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y"); // negative: computed from the caption's top
    // Caption panel 26 pixels (390 twips) from the left: a press 30 twips
    // right and 45 below its corner is X 420, Y 45.
    QTest::newRow("panel at 15") << 15 << "Pic1" << QPoint(2, 3) << 420.0f << 45.0f;
    QTest::newRow("panel at 12") << 12 << "Pic1" << QPoint(2, 3) << 408.0f << 36.0f;
    // Image1 sits 30 twips into the panel: 2 pixels at 15.
    QTest::newRow("Image1 at 15") << 15 << "Image1" << QPoint(0, 0) << 420.0f << 30.0f;
    // The caption at left 100: 6 whole pixels at 15.
    QTest::newRow("caption at 15") << 15 << "Label1" << QPoint(0, 0) << 480.0f << -1.0f;
    QTest::newRow("caption at 12") << 12 << "Label1" << QPoint(0, 0) << 480.0f << -1.0f;
}

void TestQuavButtonEvents::mouseDownPosition()
{
    QFETCH(int, tpp);
    QFETCH(QString, element);
    QFETCH(QPoint, pixel);
    QFETCH(float, x);
    QFETCH(float, y);
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QuavHost host;
    QWidget *target = element == "Pic1"     ? host.pic1()
                      : element == "Label1" ? host.label1()
                                            : host.image1();
    if (y < 0) {
        const int top = int(std::nearbyint(host.parts().label1()->Top()));
        y = float((top / tpp) * tpp);
    }
    press(target, pixel, Qt::LeftButton);
    QCOMPARE(host.events.size(), 1);
    QCOMPARE(host.events[0].id, eventid::MouseDown);
    QCOMPARE(host.events[0].args, (QVariantList{qint16(1), qint16(0), x, y}));
}

void TestQuavButtonEvents::clicks_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QList<qint32>>("raised");
    const QList<qint32> click{eventid::MouseDown, eventid::MouseUp, eventid::Click};
    const QList<qint32> noClick{eventid::MouseDown, eventid::MouseUp};
    QTest::newRow("panel, left") << "Pic1" << Qt::LeftButton << click;
    QTest::newRow("caption, left") << "Label1" << Qt::LeftButton << click;
    QTest::newRow("Image1, left") << "Image1" << Qt::LeftButton << click;
    QTest::newRow("panel, right") << "Pic1" << Qt::RightButton << noClick;
    QTest::newRow("panel, middle") << "Pic1" << Qt::MiddleButton << noClick;
}

// Every button press and release is reported with its mask; a left press and
// release on the same element is also a Click, raised last.
void TestQuavButtonEvents::clicks()
{
    QFETCH(QString, element);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QList<qint32>, raised);
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    QWidget *target = element == "Pic1"     ? host.pic1()
                      : element == "Label1" ? host.label1()
                                            : host.image1();
    press(target, QPoint(0, 0), button);
    release(target, QPoint(0, 0), button);
    QCOMPARE(host.eventIds(), raised);
    const qint16 mask = button == Qt::LeftButton ? 1 : button == Qt::RightButton ? 2 : 4;
    QCOMPARE(host.events[0].args[0], QVariant(mask));
    QCOMPARE(host.events[1].args[0], QVariant(mask));
    QCOMPARE(host.parts().label1()->Left(), 100.0);
}

// Press on the caption panel, drag out, release outside: MouseDown, MouseOut
// on the first tick outside, moves outside raise nothing, MouseUp outside
// the control and no Click; the face is raised again.
void TestQuavButtonEvents::dragOutAndReleaseOutside()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    const QImage raised = host.parts().pic1()->image();
    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    press(host.pic1(), onPanel(host, QPoint(40, 10)));
    QVERIFY(host.parts().pic1()->image() != raised);

    cursorAt(host, QPoint(-20, 40));
    QTRY_COMPARE(host.eventIds().size(), 4);
    QVERIFY(!host.parts().timer1()->isActive());
    moveTo(host.pic1(), onPanel(host, QPoint(-20, 40)), Qt::LeftButton);
    QVERIFY(host.parts().timer1()->isActive()); // started again, raises nothing
    QTRY_VERIFY(!host.parts().timer1()->isActive());
    release(host.pic1(), onPanel(host, QPoint(-20, 40)));

    QCOMPARE(host.eventIds(),
             (QList<qint32>{eventid::MouseIn, eventid::MouseMove, eventid::MouseDown,
                            eventid::MouseOut, eventid::MouseUp}));
    QCOMPARE(host.events.last().args,
             (QVariantList{qint16(1), qint16(0), float(-20 * 15), float(40 * 15)}));
    QCOMPARE(host.parts().pic1()->image(), raised);
    QCOMPARE(host.parts().label1()->Left(), 100.0);
}

void TestQuavButtonEvents::keysRaiseNoClick_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keyCode");
    QTest::newRow("Enter") << int(Qt::Key_Return) << "\r" << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "\r" << 13;
    QTest::newRow("Space") << int(Qt::Key_Space) << " " << 32;
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << 65;
}

// Keys on the caption panel are KeyDown, KeyPress and KeyUp, never a Click.
void TestQuavButtonEvents::keysRaiseNoClick()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, keyCode);
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    typeKey(host.pic1(), key, text);
    QCOMPARE(host.eventIds(), (QList<qint32>{eventid::KeyDown, eventid::KeyPress, eventid::KeyUp}));
    QCOMPARE(host.events[0].args, (QVariantList{qint16(keyCode), qint16(0)}));
    QCOMPARE(host.events[1].args, (QVariantList{qint16(text.at(0).unicode())}));
    QCOMPARE(host.events[2].args, (QVariantList{qint16(keyCode), qint16(0)}));
}

// A host handler that overwrites its arguments (KeyAscii = 0) changes nothing:
// the next key is reported in full.
void TestQuavButtonEvents::hostChangingArgumentsChangesNothing()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    host.onEvent = [](qint32, const QVariantList &args) {
        for (auto &arg : const_cast<QVariantList &>(args))
            arg = QVariant(qint16(0));
    };
    typeKey(host.pic1(), Qt::Key_Space, QStringLiteral(" "));
    typeKey(host.pic1(), Qt::Key_Space, QStringLiteral(" "));
    QCOMPARE(host.events.size(), 6);
    for (int i : {0, 3}) {
        QCOMPARE(host.events[i].args, (QVariantList{qint16(32), qint16(0)}));
        QCOMPARE(host.events[i + 1].args, (QVariantList{qint16(32)}));
        QCOMPARE(host.events[i + 2].args, (QVariantList{qint16(32), qint16(0)}));
    }
}

void TestQuavButtonEvents::accessKeyClicks_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("clicks");
    QTest::newRow("first letter") << "&Quit" << int(Qt::Key_Q) << true << true;
    QTest::newRow("inner letter") << "Sa&ve" << int(Qt::Key_V) << true << true;
    QTest::newRow("digit") << "Item &2" << int(Qt::Key_2) << true << true;
    QTest::newRow("without Alt") << "&Quit" << int(Qt::Key_Q) << false << false;
    QTest::newRow("another letter") << "&Quit" << int(Qt::Key_U) << true << false;
    QTest::newRow("doubled mark") << "&&Quit" << int(Qt::Key_Q) << true << false;
    QTest::newRow("after a doubled mark") << "Save && &Quit" << int(Qt::Key_Q) << true << true;
    QTest::newRow("no mark") << "Quav" << int(Qt::Key_Q) << true << false;
}

// Alt and the letter after "&" in the caption, typed in the button's window,
// raise Click; the key itself reaches nobody as KeyDown or KeyPress.
void TestQuavButtonEvents::accessKeyClicks()
{
    QFETCH(QString, caption);
    QFETCH(int, key);
    QFETCH(bool, alt);
    QFETCH(bool, clicks);
    QuavHost host;
    host.button->SetCaption(caption);
    QVERIFY(host.showActive());
    host.events.clear();
    QTest::keyClick(host.button.get(), Qt::Key(key), alt ? Qt::AltModifier : Qt::NoModifier);
    if (clicks)
        QCOMPARE(host.eventIds(), QList<qint32>{eventid::Click});
    else
        QVERIFY(!host.eventIds().contains(eventid::Click));
}

// While the host is being designed the hover timer never starts: MouseIn
// once, every move inside a MouseMove, and no MouseOut.
void TestQuavButtonEvents::designModeNeverStartsTimer()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    host.site.AmbientUserMode = false;
    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    moveTo(host.pic1(), onPanel(host, QPoint(41, 10)));
    cursorAt(host, QPoint(-50, -50));
    // A timer that had started would be running still: nothing has run it.
    QVERIFY(!host.parts().timer1()->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(host.eventIds(),
             (QList<qint32>{eventid::MouseIn, eventid::MouseMove, eventid::MouseMove}));
}

// A disabled button raises nothing for mouse or keys; a hover timer that was
// already running still raises its MouseOut.
void TestQuavButtonEvents::disabledRaisesOnlyPendingMouseOut()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    QuavHost host;
    host.button->SetCaption(QStringLiteral("&Quav"));
    QVERIFY(host.showActive());
    cursorAt(host, QPoint(40, 10));
    moveTo(host.pic1(), onPanel(host, QPoint(40, 10)));
    host.button->SetEnabled(false);
    host.events.clear();
    const QImage face = host.parts().pic1()->image();

    for (QWidget *w :
         {host.pic1(), host.label1(), host.image1(), static_cast<QWidget *>(host.button.get())}) {
        moveTo(w, QPoint(1, 1));
        press(w, QPoint(1, 1));
        release(w, QPoint(1, 1));
        typeKey(w, Qt::Key_Space, QStringLiteral(" "));
    }
    QTest::keyClick(host.button.get(), Qt::Key_Q, Qt::AltModifier);
    QVERIFY(host.events.isEmpty());
    QCOMPARE(host.parts().pic1()->image(), face);

    cursorAt(host, QPoint(-20, -20));
    QTRY_COMPARE(host.eventIds(), QList<qint32>{eventid::MouseOut});
}

QTEST_MAIN(TestQuavButtonEvents)
#include "tst_quavbutton_events.moc"
