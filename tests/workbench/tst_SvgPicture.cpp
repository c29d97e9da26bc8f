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
    void preparedAsDrawn();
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

// Pictures drawn ahead on the worker, or begun by the caller before the worker
// reached them, are the ones drawn without preparing; a picture asked for at
// other sizes than prepared is drawn at the sizes asked for.
void tst_SvgPicture::preparedAsDrawn()
{
    const QStringList names{QStringLiteral(":/vantrel.svg"), QStringLiteral(":/imgError.svg"),
                            QStringLiteral(":/imgClosed.svg"), QStringLiteral(":/imgUp.svg")};
    std::vector<QImage> expected;
    for (const QString &file : names)
        expected.push_back(SvgPicture(file, {32, 64}).pixmap(64, 64).toImage());
    const QImage expectedSmall = SvgPicture(names[0], {16}).pixmap(16, 16).toImage();

    std::vector<SvgPictureRequest> requests;
    for (const QString &file : names)
        requests.push_back({file, {32, 64}});
    requests.push_back({QStringLiteral(":/missing.svg"), {32}});
    PrepareSvgPictures(requests);
    // The last first: likely still waiting for the worker, so drawn here.
    for (int i = int(names.size()) - 1; i >= 0; --i) {
        const QIcon icon = SvgPicture(names[i], {32, 64});
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{32, 32}, {64, 64}}));
        QCOMPARE(icon.pixmap(64, 64).toImage(), expected[std::size_t(i)]);
    }
    QVERIFY(SvgPicture(QStringLiteral(":/missing.svg"), {32}).isNull());
    // Taken once; a second request draws again, the same.
    QCOMPARE(SvgPicture(names[1], {32, 64}).pixmap(64, 64).toImage(), expected[1]);
    const QIcon small = SvgPicture(names[0], {16});
    QCOMPARE(small.availableSizes(), QList<QSize>{QSize(16, 16)});
    QCOMPARE(small.pixmap(16, 16).toImage(), expectedSmall);
}

QTEST_MAIN(tst_SvgPicture)
#include "tst_SvgPicture.moc"
