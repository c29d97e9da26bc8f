/*
 * Checks CleanChar and CleanFileName against tables of inputs and expected results. Qt Test runs
 * each slot ending in _data first, then calls the slot of the same name once per row, which
 * fetches its columns by name. The character table goes through both functions, first each
 * character alone and then between two letters, with the enum turned into text by one helper. The
 * later tables fix how spaces, replacements and Unicode composition act on whole names, and a last
 * test without a table covers length. The tests share only constants, so their order does not
 * matter.
 */
#include "modStringTrim.h"

#include <QTest>

// Name cleaning: the character classes in both modes and the replacement
// texts. What the FileName drop makes of its text is tried through the real
// drop, in tst_Form1.
class tst_modStringTrim : public QObject
{
    Q_OBJECT

private slots:
    void characterClasses_data();
    void characterClasses();
    void spaces_data();
    void spaces();
    void cleanFileName_data();
    void cleanFileName();
    void longText();
};

namespace {

// Distinct markers, so a result shows which rule produced it.
const QString kSpace = QStringLiteral("<sp>");
const QString kInvalid = QStringLiteral("<bad>");

// The outcome a row predicts, kept apart from the text it produces so that one table serves both
// modes. Removed means nothing appears although a replacement was passed; Replaced means the
// invalid marker appears.
enum class Expect
{
    Kept,
    Removed,
    Replaced,
    Space,
};

// Turns an outcome into the text the cleaner should return for this character. For Kept, a code
// above U+FFFF becomes two UTF-16 units, so the result's length is not always one.
QString expected(Expect e, char32_t code)
{
    // There is no default case, so compilers that check enum switches can report an outcome added
    // later but not handled here. The return after the switch covers values outside the enum.
    switch (e) {
    case Expect::Kept:
        return QString::fromUcs4(&code, 1);
    case Expect::Removed:
        return QString();
    case Expect::Replaced:
        return kInvalid;
    case Expect::Space:
        return kSpace;
    }
    return QString();
}

} // namespace

// Lets Expect be used as a test column type, which addColumn and QFETCH require. The macro has to
// stand at global scope and before the first such use.
Q_DECLARE_METATYPE(Expect)

void tst_modStringTrim::characterClasses_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<Expect>("strict");
    QTest::addColumn<Expect>("lenient");

    using E = Expect;
    // The first and last code of every class, so a shifted boundary shows.
    struct Row
    {
        const char *name;
        uint code;
        E strict;
        E lenient;
    };
    // In the strict column only digits and letters are Kept and only code 32 is Space; Replaced
    // does not occur there, since strict mode drops what it refuses. Lenient mode is where the
    // invalid replacement shows.
    const Row rows[] = {
        {"NUL", 0, E::Removed, E::Replaced},
        {"tab", 9, E::Removed, E::Replaced},
        {"LF", 10, E::Removed, E::Replaced},
        {"CR", 13, E::Removed, E::Replaced},
        {"unit separator 31", 31, E::Removed, E::Replaced},
        {"space", 32, E::Space, E::Space},
        {"exclamation mark", '!', E::Removed, E::Replaced},
        {"number sign", '#', E::Removed, E::Replaced},
        {"apostrophe", '\'', E::Removed, E::Replaced},
        {"opening parenthesis", '(', E::Removed, E::Kept},
        {"closing parenthesis", ')', E::Removed, E::Kept},
        {"asterisk", '*', E::Removed, E::Replaced},
        {"plus", '+', E::Removed, E::Kept},
        {"full stop", '.', E::Removed, E::Kept},
        {"slash", '/', E::Removed, E::Replaced},
        {"digit 0", '0', E::Kept, E::Kept},
        {"digit 9", '9', E::Kept, E::Kept},
        {"colon", ':', E::Removed, E::Replaced},
        {"question mark", '?', E::Removed, E::Replaced},
        {"at sign", '@', E::Removed, E::Kept},
        {"capital A", 'A', E::Kept, E::Kept},
        {"capital Z", 'Z', E::Kept, E::Kept},
        {"opening square bracket", '[', E::Removed, E::Kept},
        {"backslash", '\\', E::Removed, E::Replaced},
        {"closing square bracket", ']', E::Removed, E::Kept},
        {"backquote", '`', E::Removed, E::Kept},
        {"small a", 'a', E::Kept, E::Kept},
        {"small z", 'z', E::Kept, E::Kept},
        {"opening brace", '{', E::Removed, E::Kept},
        {"vertical bar", '|', E::Removed, E::Kept},
        {"tilde", '~', E::Removed, E::Kept},
        {"delete", 127, E::Removed, E::Removed},
        {"U+0080", 0x80, E::Removed, E::Replaced},
        {"e acute", 0xE9, E::Removed, E::Replaced},
        {"y diaeresis", 0xFF, E::Removed, E::Replaced},
        // Beyond the single-byte range every character takes the class of the
        // upper half, so names in other scripts are replaced, not dropped.
        {"euro sign", 0x20AC, E::Removed, E::Replaced},
        {"CJK ideograph", 0x4E2D, E::Removed, E::Replaced},
        {"emoji beyond the BMP", 0x1F600, E::Removed, E::Replaced},
        // Format characters show as nothing but change how the rest shows: gone
        // in both modes, whatever the replacement. Their neighbours are not.
        {"soft hyphen", 0xAD, E::Removed, E::Removed},
        {"Arabic letter mark", 0x61C, E::Removed, E::Removed},
        {"zero width space", 0x200B, E::Removed, E::Removed},
        {"zero width joiner", 0x200D, E::Removed, E::Removed},
        {"left-to-right mark", 0x200E, E::Removed, E::Removed},
        {"right-to-left mark", 0x200F, E::Removed, E::Removed},
        {"left-to-right embedding", 0x202A, E::Removed, E::Removed},
        {"right-to-left override", 0x202E, E::Removed, E::Removed},
        {"word joiner", 0x2060, E::Removed, E::Removed},
        {"left-to-right isolate", 0x2066, E::Removed, E::Removed},
        {"pop directional isolate", 0x2069, E::Removed, E::Removed},
        {"byte order mark", 0xFEFF, E::Removed, E::Removed},
        {"interlinear annotation terminator", 0xFFFB, E::Removed, E::Removed},
        {"tag letter beyond the BMP", 0xE0041, E::Removed, E::Removed},
        {"hair space, a space", 0x200A, E::Removed, E::Replaced},
        {"hyphen, punctuation", 0x2010, E::Removed, E::Replaced},
        {"line separator", 0x2028, E::Removed, E::Replaced},
    };
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.code << r.strict << r.lenient;
}

void tst_modStringTrim::characterClasses()
{
    QFETCH(uint, code);
    QFETCH(Expect, strict);
    QFETCH(Expect, lenient);
    const char32_t ch = code;

    // Spaces are kept in these calls, so that code 32 yields the space marker in both modes. For
    // '(' the strict call must return an empty text and the lenient one "(".
    QCOMPARE(CleanChar(ch, true, true, kSpace, kInvalid), expected(strict, ch));
    QCOMPARE(CleanChar(ch, false, true, kSpace, kInvalid), expected(lenient, ch));

    // The same character inside a text, where a surrogate pair must count as
    // one character.
    const QString text = QStringLiteral("x") + QString::fromUcs4(&ch, 1) + QStringLiteral("y");
    // The letters x and y are kept in both modes, so they show that neighbours survive. U+1F600
    // takes two UTF-16 units, yet lenient mode must give "x<bad>y", with one marker and not two.
    QCOMPARE(CleanFileName(text, true, true, kSpace, kInvalid),
             QStringLiteral("x") + expected(strict, ch) + QStringLiteral("y"));
    QCOMPARE(CleanFileName(text, false, true, kSpace, kInvalid),
             QStringLiteral("x") + expected(lenient, ch) + QStringLiteral("y"));
}

void tst_modStringTrim::spaces_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("keepSpaces");
    QTest::addColumn<QString>("spaceReplacement");
    QTest::addColumn<QString>("result");

    // Both modes get the same four rows with the same results: the treatment of spaces does not
    // depend on strictness.
    for (const bool strict : {false, true}) {
        const QByteArray mode = strict ? "strict, " : "lenient, ";
        // Turning spaces off wins over the replacement: "_" is passed but does not appear.
        QTest::newRow(mode + "spaces removed") << strict << false << "_"
                                               << "ab";
        QTest::newRow(mode + "spaces replaced") << strict << true << "_"
                                                << "a_b";
        // An empty replacement means "leave the space as it is", not "remove it"; removal is asked
        // for through keepSpaces alone.
        QTest::newRow(mode + "no replacement keeps the space") << strict << true << ""
                                                               << "a b";
        // Strict mode drops a '+' in the input, so its survival here also shows that the
        // replacement itself is not cleaned.
        QTest::newRow(mode + "long replacement inserted whole") << strict << true << "-+-"
                                                                << "a-+-b";
    }
}

void tst_modStringTrim::spaces()
{
    QFETCH(bool, strict);
    QFETCH(bool, keepSpaces);
    QFETCH(QString, spaceReplacement);
    QFETCH(QString, result);

    // The input has no forbidden character, so the invalid marker must not turn up in any result.
    QCOMPARE(CleanFileName(QStringLiteral("a b"), strict, keepSpaces, spaceReplacement, kInvalid),
             result);
}

void tst_modStringTrim::cleanFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("keepSpaces");
    QTest::addColumn<QString>("spaceReplacement");
    QTest::addColumn<QString>("invalidReplacement");
    QTest::addColumn<QString>("result");

    QTest::newRow("empty text") << "" << false << true << "_"
                                << "-"
                                << "";
    // The colon goes and the space after it becomes "_", so "Code: Ver" gives "Code_Ver". Full
    // stop and parentheses stay, unlike in the strict rows below.
    QTest::newRow("drop mode: colon and parentheses")
        << "Code: Ver 2.0 (beta)" << false << true << "_"
        << ""
        << "Code_Ver_2.0_(beta)";
    // Each space is replaced separately; a run of two gives two underscores and is not collapsed.
    QTest::newRow("drop mode: two spaces, exclamation mark")
        << "Fast  CRC32!" << false << true << "_"
        << ""
        << "Fast__CRC32";
    QTest::newRow("drop mode: accented letter")
        << QString::fromUtf8("Café au lait") << false << true << "_"
        << ""
        << "Caf_au_lait";
    QTest::newRow("drop mode: vertical bar stays") << "x|y" << false << true << "_"
                                                   << ""
                                                   << "x|y";
    QTest::newRow("strict, spaces replaced") << "Code: Ver 2.0 (beta)" << true << true << "_"
                                             << ""
                                             << "Code_Ver_20_beta";
    QTest::newRow("strict, spaces removed") << "Code: Ver 2.0 (beta)" << true << false << "_"
                                            << ""
                                            << "CodeVer20beta";
    // Lenient mode would give "a-b" for the same arguments.
    QTest::newRow("strict ignores the invalid replacement") << "a?b" << true << true << "_"
                                                            << "-"
                                                            << "ab";
    QTest::newRow("hyphen for forbidden characters") << "a/b\\c?d" << false << true << ""
                                                     << "-"
                                                     << "a-b-c-d";
    QTest::newRow("hyphen, spaces kept") << QString::fromUtf8("Café au lait") << false << true << ""
                                         << "-"
                                         << "Caf- au lait";
    // The literal is split because a hex escape takes every hex digit that follows: "\x7Fb" would
    // be read as one escape, not as delete and then b.
    QTest::newRow("delete removed despite a replacement") << "a\x7F"
                                                             "b"
                                                          << false << true << ""
                                                          << "-"
                                                          << "ab";
    QTest::newRow("surrogate pair replaced once")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << false << true << ""
        << "-"
        << "x-y";
    // An unpaired surrogate is no valid character, but it still counts as one and gets one hyphen
    // instead of vanishing.
    QTest::newRow("lone surrogate replaced")
        << (QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")) << false << true << ""
        << "-"
        << "x-y";
    // A slash or asterisk in the input would be replaced, so a second pass over the finished text
    // would spoil this result.
    QTest::newRow("replacements inserted whole, not cleaned") << "a?b c" << false << true << "/ /"
                                                              << "<*>"
                                                              << "a<*>b/ /c";

    // A text is cleaned as it shows: composed, without its format characters.
    const QString decomposed = QString::fromUtf16(u"Cafe\u0301 au lait");
    // e and U+0301 compose to U+00E9, which is dropped whole. Cleaned without composing, the plain
    // e would stay and give "Cafe_au_lait".
    QTest::newRow("drop mode: decomposed accent, as the composed one")
        << decomposed << false << true << "_"
        << ""
        << "Caf_au_lait";
    QTest::newRow("hyphen: a decomposed accent is one character")
        << decomposed << false << true << ""
        << "-"
        << "Caf- au lait";
    // U+1100 and U+1161 compose to one syllable; cleaned separately they would give "a--b".
    QTest::newRow("hyphen: decomposed Hangul syllable is one character")
        << QString::fromUtf16(u"a\u1100\u1161b") << false << true << ""
        << "-"
        << "a-b";
    // Fixes the order of steps: the zero width space must go before composing, because it keeps
    // the accent from joining the e. The other order would give "Cafe-".
    QTest::newRow("hyphen: a format character between a letter and its accent")
        << QString::fromUtf16(u"Cafe\u200B\u0301") << false << true << ""
        << "-"
        << "Caf-";
    QTest::newRow("hyphen: right-to-left override removed, not replaced")
        << QString::fromUtf16(u"a\u202Egnp.exe") << false << true << ""
        << "-"
        << "agnp.exe";
    QTest::newRow("strict: bidi controls and zero-width characters")
        << QString::fromUtf16(u"\u2066a\u200Db\uFEFF\u2069") << true << true << "_"
        << ""
        << "ab";
    // A name that is not empty can come out empty, even with an invalid replacement given, so
    // callers cannot count on getting a character back.
    QTest::newRow("drop mode: format characters only")
        << QString::fromUtf16(u"\u202E\u200B\u00AD\U000E0041") << false << true << "_"
        << "-"
        << "";
}

void tst_modStringTrim::cleanFileName()
{
    QFETCH(QString, name);
    QFETCH(bool, strict);
    QFETCH(bool, keepSpaces);
    QFETCH(QString, spaceReplacement);
    QFETCH(QString, invalidReplacement);
    QFETCH(QString, result);

    QCOMPARE(CleanFileName(name, strict, keepSpaces, spaceReplacement, invalidReplacement), result);
}

void tst_modStringTrim::longText()
{
    // Beyond 32,766 characters the whole text is still cleaned, to its last
    // character.
    const qsizetype repeats = 20000;
    // Four characters repeated 20,000 times plus two make 80,002. The tail differs from the
    // repeated part, so a cut or uncleaned end shows.
    const QString name = QStringLiteral("a b?").repeated(repeats) + QStringLiteral("!z");
    // Guards the premise: with a smaller repeat count the test would pass without reaching the
    // length it is about.
    QVERIFY(name.size() > 32766);

    const QString cleaned = CleanFileName(name, false, true, QStringLiteral("_"), QString());
    // Each "a b?" shrinks to "a_b", three characters, and "!z" to "z": 3 * 20,000 + 1 = 60,001.
    QCOMPARE(cleaned.size(), 3 * repeats + 1);
    QVERIFY(cleaned.startsWith(QStringLiteral("a_ba_b")));
    QVERIFY(cleaned.endsWith(QStringLiteral("a_bz")));
}

// Runs the tests without creating an application object, so a test added here must not rely on
// one.
QTEST_APPLESS_MAIN(tst_modStringTrim)
#include "tst_modStringTrim.moc"
