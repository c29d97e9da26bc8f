#include "SvgPicture.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryFile>
#include <QTest>

// The pictures drawn once from their SVG files must look exactly as Qt's SVG
// icon engine drew them, at the drop icons' sizes.
class tst_SvgPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsAsTheIconEngine_data();
    void drawsAsTheIconEngine();
    void noPicture();
};

void tst_SvgPicture::initTestCase()
{
    Q_INIT_RESOURCE(vantrel);
}

void tst_SvgPicture::drawsAsTheIconEngine_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("side");
    for (const char *name :
         {"imgOpenPutIn", "imgClosedOK", "imgClosed", "imgSucces", "imgError", "vantrel"}) {
        for (const int side : {32, 64})
            QTest::addRow("%s %d", name, side)
                << QStringLiteral(":/%1.svg").arg(QLatin1String(name)) << side;
    }
}

void tst_SvgPicture::drawsAsTheIconEngine()
{
    QFETCH(QString, file);
    QFETCH(int, side);
    const QIcon drawn = SvgPicture(file, {32, 64});
    const QImage ours = drawn.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage engine =
        QIcon(file).pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(ours.size(), QSize(side, side));
    QCOMPARE(ours, engine);
    // Not a blank square.
    QVERIFY(ours.pixel(side / 2, side / 2) != 0);
}

void tst_SvgPicture::noPicture()
{
    QVERIFY(SvgPicture(QStringLiteral(":/missing.svg"), {32}).isNull());
    QTemporaryFile notSvg;
    QVERIFY(notSvg.open());
    notSvg.write("<html>no picture</html>");
    notSvg.close();
    QVERIFY(SvgPicture(notSvg.fileName(), {32}).isNull());
}

QTEST_MAIN(tst_SvgPicture)
#include "tst_SvgPicture.moc"
