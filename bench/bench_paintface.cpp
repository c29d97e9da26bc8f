#include "QuavButton_c.h"
#include "usercontrol.h"

#include <QTest>

// What one repaint of the face costs: every property set that lays out pays
// for it, and a window of buttons pays it per button while it loads.
class bench_paintface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tk::SetTwipsPerPixelOverride(15, 15); }
    void appearanceSet_data();
    void appearanceSet();
};

void bench_paintface::appearanceSet_data()
{
    QTest::addColumn<int>("height"); // twips
    QTest::newRow("design height, 390 twips") << 390;
    QTest::newRow("tall, 1500 twips") << 1500;
}

void bench_paintface::appearanceSet()
{
    QFETCH(int, height);
    tk::ControlSite site;
    QuavButton_c button;
    site.attach(&button);
    button.Initialize();
    button.InitProperties();
    site.Move(0, 0, 2610, height);
    int preset = 0;
    QBENCHMARK {
        button.SetAppearance(preset);
        preset = (preset + 1) % 16;
    }
}

QTEST_MAIN(bench_paintface)
#include "bench_paintface.moc"
