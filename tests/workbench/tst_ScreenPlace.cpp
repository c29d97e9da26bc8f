/*
 * Checks window placement with plain rectangles: one table of cases for holding a rectangle inside
 * a single area, another for choosing among several screens. Qt Test fills each table from the
 * function ending in _data, then runs the function of the same base name once per row. That
 * function fetches the columns by name and compares the whole rectangle, so a changed size fails
 * as surely as a wrong position. No window or display is involved, hence the main without a GUI.
 */
#include "ScreenPlace.h"

#include <QTest>

#include <limits>

// Where a window goes so that the user can reach it: kept inside an area,
// and brought to the nearest screen when it meets none.
class tst_ScreenPlace : public QObject
{
    Q_OBJECT

private slots:
    void keptInside_data();
    void keptInside();
    void reachablePlace_data();
    void reachablePlace();
};

void tst_ScreenPlace::keptInside_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("kept");

    const QRect area(0, 0, 1280, 1024);
    QTest::newRow("inside: stays")
        << QRect(100, 200, 249, 183) << area << QRect(100, 200, 249, 183);
    // 1031 + 249 = 1280 and 841 + 183 = 1024: the last position that still fits, since QRect's
    // right() and bottom() are one less than these sums.
    QTest::newRow("touching the right and lower edges: stays")
        << QRect(1031, 841, 249, 183) << area << QRect(1031, 841, 249, 183);
    QTest::newRow("over the right edge")
        << QRect(1200, 200, 249, 183) << area << QRect(1031, 200, 249, 183);
    QTest::newRow("over the lower edge")
        << QRect(100, 900, 249, 183) << area << QRect(100, 841, 249, 183);
    QTest::newRow("above and left of it")
        << QRect(-20, -20, 249, 183) << area << QRect(0, 0, 249, 183);
    QTest::newRow("far beyond the lower right corner")
        << QRect(50000, 90000, 249, 183) << area << QRect(1031, 841, 249, 183);
    // The limits come from the area's own origin: its right edge is -1920 + 1920 = 0, so x becomes
    // 0 - 249 = -249, and y rises to the area's top, 200.
    QTest::newRow("area away from the origin")
        << QRect(0, 0, 249, 183) << QRect(-1920, 200, 1920, 1080) << QRect(-249, 200, 249, 183);
    // Both edges cannot fit, so left and top win and the size is not cut down.
    QTest::newRow("wider and higher than the area: its top-left corner")
        << QRect(300, 300, 2000, 2000) << area << QRect(0, 0, 2000, 2000);
    QTest::newRow("no area: stays")
        << QRect(5000, 5000, 249, 183) << QRect() << QRect(5000, 5000, 249, 183);
    // Leaves room for the 50 pixels of width and height, so the input's own far edges still fit in
    // an int.
    const int far = std::numeric_limits<int>::max() - 100;
    QTest::newRow("at the end of the coordinates")
        << QRect(far, far, 50, 50) << area << QRect(1230, 974, 50, 50);
}

void tst_ScreenPlace::keptInside()
{
    QFETCH(QRect, rect);
    QFETCH(QRect, area);
    QFETCH(QRect, kept);

    QCOMPARE(KeptInside(rect, area), kept);
}

void tst_ScreenPlace::reachablePlace_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");

    const QList<QRect> one{QRect(0, 0, 1280, 1024)};
    // A wide screen with a smaller one on its right, their tops aligned.
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
    const QSize strip(175, 58);

    QTest::newRow("on the screen: as saved")
        << QRect({300, 400}, strip) << one << QRect({300, 400}, strip);
    QTest::newRow("partly on it: as saved")
        << QRect({1200, -30}, strip) << one << QRect({1200, -30}, strip);
    // -174 + 175 = 1 and -57 + 58 = 1: a single shared corner pixel counts as meeting the screen.
    QTest::newRow("one pixel on it: as saved")
        << QRect({-174, -57}, strip) << one << QRect({-174, -57}, strip);
    QTest::newRow("touching its edge from outside: brought onto it")
        << QRect({-175, 100}, strip) << one << QRect({0, 100}, strip);
    QTest::newRow("right of the only screen")
        << QRect({3000, 500}, strip) << one << QRect({1105, 500}, strip);
    QTest::newRow("above and left of it")
        << QRect({-9000, -9000}, strip) << one << QRect({0, 0}, strip);
    QTest::newRow("on the second screen: as saved")
        << QRect({2500, 300}, strip) << two << QRect({2500, 300}, strip);
    // 180 pixels below the second screen but 880 right of the first; y becomes 720 - 58 = 662.
    QTest::newRow("below the second screen: onto the second")
        << QRect({2800, 900}, strip) << two << QRect({2800, 662}, strip);
    // Below the small screen, but nearer the wide screen's right edge.
    QTest::newRow("in the corner beside the small screen: onto the nearer")
        << QRect({2000, 900}, strip) << two << QRect({1745, 900}, strip);
    // Only the axis that lies outside changes: x goes to 0, y stays 300.
    QTest::newRow("an unplugged screen on the left: onto the first")
        << QRect({-1500, 300}, strip) << two << QRect({0, 300}, strip);
    // The width is 176 here, so that 88 pixels lie on either side of the shared edge at 1920; both
    // screens end at 1080, 120 above the rectangle.
    QTest::newRow("as near to both: onto the first listed")
        << QRect({1920 - 88, 1200}, QSize(176, 58))
        << QList<QRect>{two.at(0), QRect(1920, 0, 1280, 1080)}
        << QRect({1744, 1022}, QSize(176, 58));
    QTest::newRow("no screen: as saved")
        << QRect({-9000, -9000}, strip) << QList<QRect>() << QRect({-9000, -9000}, strip);
    // The gaps are near the limit of int on both axes, so their sum or squares need a wider type.
    // The result is the second screen's top right: 1920 + 1280 - 175 = 3025.
    QTest::newRow("far away, no overflow")
        << QRect({std::numeric_limits<int>::max() - 200, std::numeric_limits<int>::min() + 10},
                 strip)
        << two << QRect({3025, 0}, strip);
}

void tst_ScreenPlace::reachablePlace()
{
    QFETCH(QRect, rect);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);

    QCOMPARE(ReachablePlace(rect, screens), placed);
}

QTEST_GUILESS_MAIN(tst_ScreenPlace)
#include "tst_ScreenPlace.moc"
