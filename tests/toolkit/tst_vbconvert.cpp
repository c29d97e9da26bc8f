/*
 * Checks the conversions between numbers and text in the Visual Basic manner: &H text, rounding of
 * halves to the even neighbour, numbers written with up to 15 significant digits, and hex text.
 * Each test is a table of rows and a function that runs once per row. The number-to-text test also
 * reads its text back, tying both directions together.
 */
#include "vbconvert.h"

#include <QTest>

#include <limits>

class TestVbConvert : public QObject
{
    Q_OBJECT
private slots:
    void textToDouble_data();
    void textToDouble();
    void roundHalvesToEven_data();
    void roundHalvesToEven();
    void doubleToText_data();
    void doubleToText();
    void hexText_data();
    void hexText();
};

void TestVbConvert::textToDouble_data()
{
    QTest::addColumn<QString>("text");
    // When false, the conversion must give no value, and the value column is ignored.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("hex byte") << "&HE5" << true << 229.0;
    QTest::newRow("hex lower prefix") << "&hff" << true << 255.0;
    // Up to four digits are taken as 16 bits: 65535 - 65536 = -1.
    QTest::newRow("four hex digits are 16-bit signed") << "&HFFFF" << true << -1.0;
    // With more than four digits the number is 32 bits wide, so this one stays positive.
    QTest::newRow("six hex digits") << "&HE5E5E5" << true << 15066597.0;
    // 2147483653 - 4294967296 = -2147483643.
    QTest::newRow("eight hex digits are 32-bit signed") << "&H80000005" << true << -2147483643.0;
    QTest::newRow("decimal") << "12.5" << true << 12.5;
    QTest::newRow("spaces around") << " -3 " << true << -3.0;
    QTest::newRow("exponent") << "1.5E-3" << true << 0.0015;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("prefix only") << "&H" << false << 0.0;
    // Nine digits need more than 32 bits, so the text is refused rather than cut.
    QTest::newRow("nine hex digits") << "&H123456789" << false << 0.0;
    // Reading must not stop at the 12 and ignore the rest.
    QTest::newRow("not a number") << "12abc" << false << 0.0;
}

void TestVbConvert::textToDouble()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto result = tk::TextToDouble(text);
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(*result, value);
}

void TestVbConvert::roundHalvesToEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    // Halves go to the even neighbour: 126.5 to 126, but 127.5 to 128. Anything past the half,
    // such as 126.51, goes to the nearest number.
    QTest::newRow("126.5 down") << 126.5 << 126;
    QTest::newRow("127.5 up") << 127.5 << 128;
    QTest::newRow("-2.5 to -2") << -2.5 << -2;
    QTest::newRow("0.5 to 0") << 0.5 << 0;
    QTest::newRow("126.51 up") << 126.51 << 127;
}

void TestVbConvert::roundHalvesToEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    // Comparing with a filled optional makes an empty result fail as well.
    QCOMPARE(tk::ToInt16(value), std::optional<qint16>(qint16(expected)));
    QCOMPARE(tk::ToInt32(value), std::optional<qint32>(expected));
}

void TestVbConvert::doubleToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 229.0 << "229";
    QTest::newRow("fraction") << 12.5 << "12.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -0.25 << "-0.25";
    QTest::newRow("15 significant digits") << 1.0 / 3.0 << "0.333333333333333";
    // 0.1 has no exact binary form; the error it brings lies beyond the 15th digit and must not
    // show.
    QTest::newRow("running step") << 229.0 - 0.1 * 3 << "228.7";
    QTest::newRow("large") << 1e20 << "1E+20";
    // The exact value begins 1.7976931348623157, which rounds to ...232 at 15 digits. That is
    // above the largest double and could not be read back, so ...231 is expected.
    QTest::newRow("most negative") << -std::numeric_limits<double>::max() << "-1.79769313486231E+308";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.79769313486231E+308";
    QTest::newRow("largest 15-digit") << 1.79769313486231e308 << "1.79769313486231E+308";
    QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min() << "4.94065645841247E-324";
}

void TestVbConvert::doubleToText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(tk::DoubleToText(value), text);
    // Every text written reads back, as a number that writes as the same text.
    const auto back = tk::TextToDouble(text);
    QVERIFY(back.has_value());
    // The number itself may change: 0.333333333333333 is not the same double as 1/3. Its text must
    // not.
    QCOMPARE(tk::DoubleToText(*back), text);
    // What is written reads back as the same number when it has 15 digits or fewer.
    if (text.size() < 15)
        QCOMPARE(tk::TextToDouble(text), std::optional<double>(text.toDouble()));
}

void TestVbConvert::hexText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0";
    QTest::newRow("no leading zeros") << 255 << "FF";
    // 4294967296 - 2147483643 = 2147483653, which is 80000005 in hex.
    QTest::newRow("negative is two's complement") << -2147483643 << "80000005";
}

void TestVbConvert::hexText()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(tk::HexText(value), text);
}

QTEST_GUILESS_MAIN(TestVbConvert)
#include "tst_vbconvert.moc"
