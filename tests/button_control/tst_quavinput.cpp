// The button's input rules without a window: the FireEvent table, the hover
// state, the translation of caption-panel positions and the hit test.

#include "QuavButtonIds.h"
#include "QuavInput.h"

#include <QTest>

using namespace fadewell;

namespace {
// A bare int in a QVariant would carry the type int. The event arguments are compared by type too,
// so the expected values must be built as 16-bit integers.
QVariant i16(int v)
{
    return QVariant::fromValue(qint16(v));
}
} // namespace

// The rules are plain functions, called here without a control. The only state carried between
// calls is the last hover name, which the caller owns and passes in.
class TestQuavInput : public QObject
{
    Q_OBJECT
private slots:
    void fireEvent_data();
    void fireEvent();
    void hoverSequence();
    void translation_data();
    void translation();
    void insideControl_data();
    void insideControl();
};

void TestQuavInput::fireEvent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<int>("eventId"); // 0: nothing raised
    QTest::addColumn<QVariantList>("raised");

    const QVariantList none;
    QTest::newRow("Click") << "Click" << none << eventid::Click << none;
    QTest::newRow("Resize") << "Resize" << none << eventid::Resize << none;
    QTest::newRow("KeyDown") << "KeyDown" << QVariantList{13, 1} << eventid::KeyDown
                             << QVariantList{i16(13), i16(1)};
    // 32.5 becomes 32 and 2.5 becomes 2; rounding halves upward would give 33 and 3.
    QTest::newRow("KeyUp rounds halves to even")
        << "KeyUp" << QVariantList{32.5, 2.5} << eventid::KeyUp << QVariantList{i16(32), i16(2)};
    QTest::newRow("KeyPress") << "KeyPress" << QVariantList{i16(32)} << eventid::KeyPress
                              << QVariantList{i16(32)};
    // Button and shift turn into 16-bit integers, while the two coordinates turn from double into
    // float.
    QTest::newRow("MouseDown") << "MouseDown" << QVariantList{2, 0, 420.0, 45.0}
                               << eventid::MouseDown << QVariantList{i16(2), i16(0), 420.0f, 45.0f};
    QTest::newRow("MouseUp negative")
        << "MouseUp" << QVariantList{1, 4, -150.0, 600.0} << eventid::MouseUp
        << QVariantList{i16(1), i16(4), -150.0f, 600.0f};
    QTest::newRow("MouseMove") << "MouseMove" << QVariantList{0, 0, 15.0, 30.0}
                               << eventid::MouseMove << QVariantList{i16(0), i16(0), 15.0f, 30.0f};
    QTest::newRow("case matters") << "click" << none << 0 << none;
    QTest::newRow("unknown") << "DblClick" << none << 0 << none;
    // KeyDown takes two arguments; with one missing the event is dropped, not raised with a
    // default.
    QTest::newRow("missing arguments") << "KeyDown" << QVariantList{13} << 0 << none;
    // 40000 exceeds 32767, the largest 16-bit signed value, so nothing is raised and no wrapped
    // key code gets through.
    QTest::newRow("key code out of range") << "KeyPress" << QVariantList{40000} << 0 << none;
}

void TestQuavInput::fireEvent()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(int, eventId);
    QFETCH(QVariantList, raised);
    QString last;
    const auto event = FireEventRule(name, args, last);
    // Only the hover names are remembered. The names in this table, known or not, must leave the
    // caller's text untouched.
    QCOMPARE(last, QString());
    if (eventId == 0) {
        QVERIFY(!event);
        return;
    }
    QVERIFY(event);
    QCOMPARE(event->eventId, eventId);
    // The sizes are compared first, since the loop indexes both lists by the same i.
    QCOMPARE(event->args.size(), raised.size());
    for (int i = 0; i < raised.size(); ++i) {
        // QVariant can treat numbers of different types as equal, so comparing values alone would
        // let an int pass for a 16-bit integer.
        QCOMPARE(event->args[i].metaType(), raised[i].metaType());
        QCOMPARE(event->args[i], raised[i]);
    }
}

// MouseIn and MouseOut alternate: a repeat of the last one raises nothing.
void TestQuavInput::hoverSequence()
{
    // With no hover event remembered yet, even a leading MouseOut counts as a change and is
    // raised.
    QString last;
    QList<int> raised;
    for (const char *name : {"MouseOut", "MouseIn", "MouseIn", "MouseOut", "MouseOut", "MouseIn"}) {
        const auto event = FireEventRule(QLatin1String(name), {}, last);
        // The name is stored after each call, whether or not the event was raised.
        QCOMPARE(last, QLatin1String(name));
        raised.append(event ? event->eventId : 0);
    }
    QCOMPARE(raised, (QList<int>{eventid::MouseOut, eventid::MouseIn, 0, eventid::MouseOut, 0,
                                 eventid::MouseIn}));
}

void TestQuavInput::translation_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("elementLeft");
    QTest::addColumn<double>("elementTop");
    QTest::addColumn<double>("tpp");
    QTest::addColumn<int>("panelLeft");
    QTest::addColumn<QPoint>("pixels");
    // Caption panel 390 twips (26 pixels) from the control's left edge.
    QTest::newRow("panel 30,45") << 30.0 << 45.0 << 0.0 << 0.0 << 15.0 << 26 << QPoint(28, 3);
    QTest::newRow("44 twips drop the remainder")
        << 44.0 << 0.0 << 0.0 << 0.0 << 15.0 << 26 << QPoint(28, 0);
    // The element's offset is added before rounding: 10 + 100 = 110 gives 7 pixels, plus 26 is 33;
    // 5 + 97.5 = 102.5 rounds to 102 and gives 6. The next row reaches the same point measured
    // from the panel itself.
    QTest::newRow("caption at 100, 10 in")
        << 10.0 << 5.0 << 100.0 << 97.5 << 15.0 << 26 << QPoint(33, 6);
    QTest::newRow("panel 110 in") << 110.0 << 102.5 << 0.0 << 0.0 << 15.0 << 26 << QPoint(33, 6);
    // 14.5 rounds to 14 and so gives pixel 0; rounded up to 15 it would give 1.
    QTest::newRow("halves to even before dividing")
        << 14.5 << 15.5 << 0.0 << 0.0 << 15.0 << 0 << QPoint(0, 1);
    // -29 / 15 is cut to -1, hence 25, and -10 / 15 to 0. Rounding down would give 24 and -1.
    QTest::newRow("negative toward zero")
        << -29.0 << -10.0 << 0.0 << 0.0 << 15.0 << 26 << QPoint(25, 0);
    // At 12 twips per pixel the 390-twip offset is 32 whole pixels, and 30 / 12 = 2.5 drops to 2,
    // giving 34.
    QTest::newRow("12 twips per pixel")
        << 30.0 << 45.0 << 0.0 << 0.0 << 12.0 << 32 << QPoint(34, 3);
}

void TestQuavInput::translation()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, elementLeft);
    QFETCH(double, elementTop);
    QFETCH(double, tpp);
    QFETCH(int, panelLeft);
    QFETCH(QPoint, pixels);
    // The same scale serves both axes, and the closing 0 means no vertical offset is added.
    QCOMPARE(CaptionPositionToControlPixels(x, y, elementLeft, elementTop, tpp, tpp, panelLeft, 0),
             pixels);
}

void TestQuavInput::insideControl_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("inside");
    // A control of 174 x 26 pixels.
    QTest::newRow("origin") << 0.0 << 0.0 << true;
    // Both limits are inclusive, so x = 174 is still inside and 175 is the first value outside.
    QTest::newRow("far corner counts") << 174.0 << 26.0 << true;
    QTest::newRow("left of it") << -1.0 << 10.0 << false;
    QTest::newRow("above it") << 10.0 << -1.0 << false;
    QTest::newRow("right of it") << 175.0 << 10.0 << false;
    QTest::newRow("below it") << 10.0 << 27.0 << false;
}

void TestQuavInput::insideControl()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, inside);
    QCOMPARE(InsideControl(x, y, 174, 26), inside);
}

// No application object is created, which is enough because the rules need neither events nor a
// window.
QTEST_APPLESS_MAIN(TestQuavInput)
#include "tst_quavinput.moc"
