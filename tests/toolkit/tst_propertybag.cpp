/*
 * Checks a named-value store: lookup without regard to case, leaving out values equal to their
 * default, and conversion of loose values to integer, boolean and colour. The store tests each
 * build their own bag, so they share no state and can run in any order. Two tests are driven by
 * tables: the function ending in _data fills the rows, and its partner runs once per row.
 */
#include "oletypes.h"
#include "propertybag.h"

#include <QImage>
#include <QTest>

using tk::PropertyBag;

class TestPropertyBag : public QObject
{
    Q_OBJECT
private slots:
    void namesMatchWithoutCase();
    void readGivesDefaultWhenAbsent();
    void defaultRule_data();
    void defaultRule();
    void valueEqualToDefaultRemovesEarlierEntry();
    void fontAndPictureValues();
    void conversions_data();
    void conversions();
};

void TestPropertyBag::namesMatchWithoutCase()
{
    PropertyBag bag;
    // set() takes no default, so it stores the value without the comparison that WriteProperty()
    // makes.
    bag.set(QStringLiteral("appearance"), 8);
    bag.set(QStringLiteral("Caption"), QStringLiteral("Exit"));
    QCOMPARE(bag.ReadProperty(QStringLiteral("Appearance"), 0).toInt(), 8);
    QCOMPARE(bag.ReadProperty(QStringLiteral("CAPTION")).toString(), QStringLiteral("Exit"));
    // Writing under another spelling replaces the entry and keeps its place.
    bag.WriteProperty(QStringLiteral("APPEARANCE"), 3, 0);
    // Two entries, not three, show that APPEARANCE replaced appearance. The front entry holding 3
    // shows that it was not removed and added again at the end.
    QCOMPARE(bag.entries().size(), 2);
    QCOMPARE(bag.entries().front().second.toInt(), 3);
}

void TestPropertyBag::readGivesDefaultWhenAbsent()
{
    const PropertyBag bag;
    QCOMPARE(bag.ReadProperty(QStringLiteral("Caption"), QStringLiteral("Quav")).toString(),
             QStringLiteral("Quav"));
    // With no default given, an absent name yields an invalid QVariant, which a caller can tell
    // from a stored empty text or zero.
    QVERIFY(!bag.ReadProperty(QStringLiteral("Caption")).isValid());
}

void TestPropertyBag::defaultRule_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("defaultValue");
    // True when WriteProperty() must keep an entry, false when the value counts as equal to the
    // default and nothing is stored.
    QTest::addColumn<bool>("written");
    QTest::newRow("number equal") << QVariant(0) << QVariant(0) << false;
    QTest::newRow("number differs") << QVariant(8) << QVariant(0) << true;
    // Text in &H form is compared by its number: 0xE5E5E5 is 229 * 65536 + 229 * 256 + 229 =
    // 15066597. The next row is one less, so it must be stored.
    QTest::newRow("colour equals its hex text")
        << QVariant(15066597) << QVariant("&HE5E5E5") << false;
    QTest::newRow("colour differs from hex text")
        << QVariant(15066596) << QVariant("&HE5E5E5") << true;
    QTest::newRow("grey bottom") << QVariant(8421504) << QVariant("&H808080") << false;
    QTest::newRow("text equal") << QVariant("Quav") << QVariant("Quav") << false;
    // Only property names ignore case; text values are compared exactly.
    QTest::newRow("text differs only in case") << QVariant("quav") << QVariant("Quav") << true;
    QTest::newRow("true equals True") << QVariant(true) << QVariant(true) << false;
    QTest::newRow("false against true") << QVariant(false) << QVariant(true) << true;
    // A Picture without data equals an invalid default, so a control with no picture writes no
    // entry.
    QTest::newRow("no picture against none")
        << QVariant::fromValue(tk::Picture{}) << QVariant() << false;
    // The single byte is not a readable image, but a Picture that holds data still differs from
    // none.
    QTest::newRow("picture against none")
        << QVariant::fromValue(tk::Picture{QByteArray("x")}) << QVariant() << true;
}

void TestPropertyBag::defaultRule()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, defaultValue);
    QFETCH(bool, written);
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("Key"), value, defaultValue);
    // Written as Key and looked up as key, so contains() has to ignore case too.
    QCOMPARE(bag.contains(QStringLiteral("key")), written);
}

void TestPropertyBag::valueEqualToDefaultRemovesEarlierEntry()
{
    PropertyBag bag;
    bag.WriteProperty(QStringLiteral("ForeColor"), 255, 0);
    // The first write stored 255. Skipping the second, because 0 equals the default, would leave
    // the stale 255 to be read back later, so the entry has to go.
    bag.WriteProperty(QStringLiteral("ForeColor"), 0, 0);
    QVERIFY(bag.isEmpty());
}

void TestPropertyBag::fontAndPictureValues()
{
    tk::FontDesc tahoma;
    tahoma.name = QStringLiteral("Tahoma");
    tahoma.bold = true;
    tahoma.charset = 177;
    const tk::FontDesc ambient;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const tk::Picture picture = tk::Picture::fromImage(image);

    PropertyBag bag;
    // Font differs from the ambient font and is stored; Font2 equals it and is left out.
    bag.WriteProperty(QStringLiteral("Font"), QVariant::fromValue(tahoma),
                      QVariant::fromValue(ambient));
    bag.WriteProperty(QStringLiteral("Font2"), QVariant::fromValue(ambient),
                      QVariant::fromValue(ambient));
    bag.WriteProperty(QStringLiteral("ButtonIcon"), QVariant::fromValue(picture), QVariant());
    QVERIFY(!bag.contains(QStringLiteral("Font2")));
    QCOMPARE(bag.ReadProperty(QStringLiteral("font")).value<tk::FontDesc>(), tahoma);
    const tk::Picture back = bag.ReadProperty(QStringLiteral("buttonicon")).value<tk::Picture>();
    // Size and one pixel are compared after decoding, so the test does not depend on how the
    // picture's bytes are encoded.
    QCOMPARE(back.image().size(), QSize(4, 3));
    QCOMPARE(back.image().pixelColor(1, 1), QColor(Qt::red));
}

// A colour takes what a 32-bit integer takes, and the unsigned values up to
// 0xFFFFFFFF as the signed colour with the same bits.
void TestPropertyBag::conversions_data()
{
    // Each as... column counts only when its ...Ok column is true; otherwise its 0 or false is
    // filler that conversions() skips.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("intOk");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<bool>("boolOk");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<bool>("colourOk");
    QTest::addColumn<int>("asColour");
    QTest::newRow("hex text") << QVariant("&H505050") << true << 5263440 << true << true << true
                              << 5263440;
    // True is -1, all bits set, as an integer and as a colour, not 1 as in C++.
    QTest::newRow("True is -1") << QVariant(true) << true << -1 << true << true << true << -1;
    QTest::newRow("zero") << QVariant(0) << true << 0 << true << false << true << 0;
    // The word False converts to a boolean but has no numeric reading, so integer and colour both
    // fail.
    QTest::newRow("False text") << QVariant("False") << false << 0 << true << false << false << 0;
    QTest::newRow("words") << QVariant("abc") << false << 0 << false << false << false << 0;
    // 0x80000005 is 2147483653, above the signed maximum 2147483647, so the integer fails. The
    // colour keeps the bits and becomes -2147483643.
    QTest::newRow("system colour unsigned")
        << QVariant(0x80000005u) << false << 0 << true << true << true << int(0x80000005u);
    // Eight hex digits already read as a signed 32-bit number, so here the integer succeeds where
    // the same value in decimal, in the next row, does not.
    QTest::newRow("system colour as hex text")
        << QVariant("&H80000005") << true << int(0x80000005u) << true << true << true
        << int(0x80000005u);
    QTest::newRow("system colour as decimal text")
        << QVariant("2147483653") << false << 0 << true << true << true << int(0x80000005u);
    QTest::newRow("largest unsigned")
        << QVariant(0xFFFFFFFFu) << false << 0 << true << true << true << -1;
    // 4294967296 is one past 0xFFFFFFFF, so even a colour refuses it; a boolean needs only a value
    // other than zero.
    QTest::newRow("beyond 32 bits")
        << QVariant(qint64(0x100000000)) << false << 0 << true << true << false << 0;
    // -2147483649 is one below the signed minimum. The wider colour range extends upwards only.
    QTest::newRow("below the signed range")
        << QVariant(qint64(-0x80000001LL)) << false << 0 << true << true << false << 0;
}

void TestPropertyBag::conversions()
{
    QFETCH(QVariant, value);
    QFETCH(bool, intOk);
    QFETCH(int, asInt);
    QFETCH(bool, boolOk);
    QFETCH(bool, asBool);
    QFETCH(bool, colourOk);
    QFETCH(int, asColour);
    const auto i = PropertyBag::ToInt32(value);
    // Success is compared before the value, because dereferencing an empty optional is undefined.
    QCOMPARE(i.has_value(), intOk);
    if (intOk)
        QCOMPARE(*i, asInt);
    const auto b = PropertyBag::ToBool(value);
    QCOMPARE(b.has_value(), boolOk);
    if (boolOk)
        QCOMPARE(*b, asBool);
    const auto c = PropertyBag::ToColor(value);
    QCOMPARE(c.has_value(), colourOk);
    if (colourOk)
        QCOMPARE(*c, asColour);
}

QTEST_GUILESS_MAIN(TestPropertyBag)
#include "tst_propertybag.moc"
