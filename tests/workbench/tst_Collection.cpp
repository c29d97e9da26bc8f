/*
 * Checks the rules by which a Collection gathers a name and three ended items, and the exact text
 * it adds to the log. Most tests are tables: a _data slot fills rows, and the slot of the same
 * name runs once per row on a Collection of its own. The sequence rows are lists of steps that
 * run() plays in order, joining the returned log texts, before the state left behind is compared.
 * The remaining slots call the naming, path and log line functions directly with hostile or odd
 * text: separators, control and format characters, decomposed accents and surrogate pairs.
 */
#include "Collection.h"
#include "modLogText.h"

#include <QTest>

#include <vector>

// One step of a collection: a FileName drop, an item's end or a reset.
struct Step
{
    // Text, Image and Zip stand for the CollectionItem values of the same names.
    // completingStepSaysSo carries a Kind through its table as an int and maps it back, so a new
    // item kind needs a case there as well as in run().
    enum Kind
    {
        Name,
        Text,
        Image,
        Zip,
        Reset,
    } kind;
    QString text; // the dropped name text, or the ended item's name
    // Read for the three item kinds alone; a Name or Reset step ignores it. A row that leaves it
    // out means the item succeeded.
    bool ok = true;
};
using Steps = std::vector<Step>;
// QTest keeps column values as QVariants, so Steps has to be a known meta type for addColumn and
// QFETCH. The macro specialises a Qt template and must stay at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Steps)

namespace {

// Entries start with this line break and end without one, so expected logs are built by plain
// concatenation in step order.
const QString crlf = QStringLiteral("\r\n");

// The two lines an ended item adds: itemEntry("P.zip", true) is a break, " P.zip", a break and ">
// Succes!". The comparison is exact, so the leading space and the count of > marks matter.
QString itemEntry(const QString &name, bool ok)
{
    return crlf + u' ' + name + crlf +
           (ok ? QStringLiteral("> Succes!") : QStringLiteral(">>>> Failure!"));
}

// An empty name still makes an entry, "<>" on its own line: rows whose name cleans away to nothing
// expect nameEntry(QString()).
QString nameEntry(const QString &name)
{
    return crlf + u'<' + name + u'>';
}

// Runs steps on a fresh collection; returns the log text they added.
QString run(Collection &collection, const Steps &steps)
{
    // The collection belongs to the caller, so its name and flags can still be examined after the
    // last step. What takeName and endItem return is the only source of the log.
    QString log;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Name:
            log += collection.takeName(step.text).text();
            break;
        case Step::Text:
            log += collection.endItem(CollectionItem::Text, step.text, step.ok);
            break;
        case Step::Image:
            log += collection.endItem(CollectionItem::Image, step.text, step.ok);
            break;
        case Step::Zip:
            log += collection.endItem(CollectionItem::Zip, step.text, step.ok);
            break;
        // A reset has no text to append, which is why the reset row expects only the entries made
        // before it.
        case Step::Reset:
            collection.reset();
            break;
        }
    }
    return log;
}

} // namespace

// QTest pairs a slot with its table by name: sequence() takes its rows from sequence_data().
// Renaming one without the other breaks the pair. destinationAndHeaderLines has no table and runs
// once.
class tst_Collection : public QObject
{
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
    void completingStepSaysSo_data();
    void completingStepSaysSo();
    void itemNames_data();
    void itemNames();
    void itemPath_data();
    void itemPath();
    void destinationAndHeaderLines();
    void logLineText_data();
    void logLineText();
};

// Each row gives the steps, then the state and log expected after the last of them. Column names
// must match the QFETCH names in sequence(), and the values must follow the column order.
void tst_Collection::sequence_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("baseName");
    // nameSet, textDone, imageDone, zipDone as "N T I Z", '-' for false.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("log");

    QTest::newRow("nothing yet") << Steps{} << QString() << "----" << QString();
    QTest::newRow("a name, spaces trimmed and inner ones underscores")
        << Steps{{Step::Name, "  My Project  "}} << "My_Project"
        << "N---" << nameEntry("My_Project");
    QTest::newRow("forbidden characters leave the name") << Steps{{Step::Name, "a:b*c?"}} << "abc"
                                                         << "N---" << nameEntry("abc");
    // The base name comes out empty, yet N is set: the flag records that a name was dropped, not
    // that it was usable.
    QTest::newRow("a name of full stops only is no name")
        << Steps{{Step::Name, " ... "}} << QString() << "N---" << nameEntry(QString());
    QTest::newRow("a name of spaces only is no name, but a name was given")
        << Steps{{Step::Name, "   "}} << QString() << "N---" << nameEntry(QString());
    // The fourth step completes the collection, so the flags read "----" and the base name is
    // gone, while the log still holds that step's own entry. The failed picture counts as ended
    // like the others.
    QTest::newRow("all three items end: the collection resets, failures too")
        << Steps{{Step::Name, "P"},
                 {Step::Text, "P_about.txt"},
                 {Step::Image, "P.png", false},
                 {Step::Zip, "P.zip"}}
        << QString() << "----"
        << nameEntry("P") + itemEntry("P_about.txt", true) + itemEntry("P.png", false) +
               itemEntry("P.zip", true);
    QTest::newRow("two items end: still open")
        << Steps{{Step::Name, "P"}, {Step::Text, "P_about.txt"}, {Step::Zip, "P.zip", false}} << "P"
        << "NT-Z" << nameEntry("P") + itemEntry("P_about.txt", true) + itemEntry("P.zip", false);
    QTest::newRow("items without a name never complete a collection")
        << Steps{{Step::Text, "_about.txt"}, {Step::Image, "a.png"}, {Step::Zip, "a.zip"}}
        << QString() << "-TIZ"
        << itemEntry("_about.txt", true) + itemEntry("a.png", true) + itemEntry("a.zip", true);
    // B replaces A as base name, but T stays set from the text that ended under A, giving "NT--".
    QTest::newRow("a later name keeps the earlier items' flags")
        << Steps{{Step::Name, "A"}, {Step::Text, "A_about.txt"}, {Step::Name, "B"}} << "B"
        << "NT--" << nameEntry("A") + itemEntry("A_about.txt", true) + nameEntry("B");
    // The order of name and items is free: after the third step the state is N, T and I, and the
    // zip then completes it.
    QTest::newRow("items before the name count towards its end")
        << Steps{{Step::Text, "_about.txt"},
                 {Step::Image, "a.png"},
                 {Step::Name, "B"},
                 {Step::Zip, "B.zip"}}
        << QString() << "----"
        << itemEntry("_about.txt", true) + itemEntry("a.png", true) + nameEntry("B") +
               itemEntry("B.zip", true);
    // The repeat leaves the flags at "NT--" but is logged again, so the entry appears twice.
    QTest::newRow("an item ending twice counts once")
        << Steps{{Step::Name, "P"}, {Step::Text, "P_about.txt"}, {Step::Text, "P_about.txt"}} << "P"
        << "NT--"
        << nameEntry("P") + itemEntry("P_about.txt", true) + itemEntry("P_about.txt", true);
    QTest::newRow("a reset ends the collection and adds nothing to the log")
        << Steps{{Step::Name, "P"}, {Step::Image, "P.png"}, {Step::Reset, {}}} << QString()
        << "----" << nameEntry("P") + itemEntry("P.png", true);
    // The fifth step falls into the emptied collection, so only T is set and the name P no longer
    // applies.
    QTest::newRow("after a completed collection the next one starts afresh")
        << Steps{{Step::Name, "P"},
                 {Step::Text, "P_about.txt"},
                 {Step::Image, "P.png"},
                 {Step::Zip, "P.zip"},
                 {Step::Text, "_about.txt"}}
        << QString() << "-T--"
        << nameEntry("P") + itemEntry("P_about.txt", true) + itemEntry("P.png", true) +
               itemEntry("P.zip", true) + itemEntry("_about.txt", true);
    QTest::newRow("line breaks and controls never reach a log line")
        << Steps{{Step::Image, QString::fromUtf16(u"a\r\nb\u2028c\u0085d\te.png")}} << QString()
        << "--I-" << itemEntry("abcde.png", true);
    QTest::newRow("format characters never reach a log line")
        << Steps{{Step::Image, QString::fromUtf16(u"\u202Egnp\u200B\uFEFF.exe")}} << QString()
        << "--I-" << itemEntry("gnp.exe", true);
    QTest::newRow("a name of format characters only is no name")
        << Steps{{Step::Name, QString::fromUtf16(u" \u202E\u200D ")}} << QString() << "N---"
        << nameEntry(QString());
    // Six Cyrillic letters leave nothing, so base names are cleaned more strictly than log lines,
    // where logLineText expects other scripts to stay.
    QTest::newRow("a name in another script is no name")
        << Steps{{Step::Name, QString::fromUtf16(u"\u041F\u0440\u043E\u0435\u043A\u0442")}}
        << QString() << "N---" << nameEntry(QString());
    // The e and U+0301 are first composed into one accented letter, which is then dropped, leaving
    // "Caf". Cleaning before composing would keep the plain e and give "Cafe_au_lait".
    QTest::newRow("a decomposed accent cleans as the composed one")
        << Steps{{Step::Name, QString::fromUtf16(u"Cafe\u0301 au lait")}} << "Caf_au_lait"
        << "N---" << nameEntry("Caf_au_lait");
}

void tst_Collection::sequence()
{
    QFETCH(Steps, steps);
    QFETCH(QString, baseName);
    QFETCH(QString, flags);
    QFETCH(QString, log);

    Collection collection;
    // This call plays the steps, so it must come before the state checks below.
    QCOMPARE(run(collection, steps), log);
    QCOMPARE(collection.baseName(), baseName);
    // The first character is wrapped in a QString so that each + appends to a string; without it
    // the characters would be added as numbers.
    const QString actual =
        QString(collection.nameSet() ? u'N' : u'-') + (collection.textDone() ? u'T' : u'-') +
        (collection.imageDone() ? u'I' : u'-') + (collection.zipDone() ? u'Z' : u'-');
    QCOMPARE(actual, flags);
    QCOMPARE(collection.done(CollectionItem::Text), collection.textDone());
    QCOMPARE(collection.done(CollectionItem::Image), collection.imageDone());
    QCOMPARE(collection.done(CollectionItem::Zip), collection.zipDone());
    // False holds even for rows that ended everything, because the completing step has already
    // reset the collection. In the "-TIZ" row it is the missing name that keeps it from being
    // complete.
    QCOMPARE(collection.complete(), false);
}

// The steps in before leave a collection open, then one more item ends. No row may use Text as
// last, and each before must end Text, since the test reads the text flag to see whether a reset
// took place.
void tst_Collection::completingStepSaysSo_data()
{
    QTest::addColumn<Steps>("before");
    QTest::addColumn<int>("last"); // the ending item, as Step::Kind
    QTest::addColumn<bool>("reset");

    QTest::newRow("last of three") << Steps{{Step::Name, "P"}, {Step::Text, "t"}, {Step::Zip, "z"}}
                                   << int(Step::Image) << true;
    QTest::newRow("one of two") << Steps{{Step::Name, "P"}, {Step::Text, "t"}} << int(Step::Zip)
                                << false;
    QTest::newRow("all three, no name")
        << Steps{{Step::Text, "t"}, {Step::Zip, "z"}} << int(Step::Image) << false;
    // Zip had already ended, so the picture is still missing and nothing is reset.
    QTest::newRow("a repeat of an ended item")
        << Steps{{Step::Name, "P"}, {Step::Text, "t"}, {Step::Zip, "z"}} << int(Step::Zip) << false;
}

void tst_Collection::completingStepSaysSo()
{
    QFETCH(Steps, before);
    QFETCH(int, last);
    QFETCH(bool, reset);

    Collection collection;
    run(collection, before);
    // Turns the int column back into an item. Any value other than Text or Image becomes Zip, so a
    // row must not pass Name or Reset.
    const CollectionItem item = last == Step::Text    ? CollectionItem::Text
                                : last == Step::Image ? CollectionItem::Image
                                                      : CollectionItem::Zip;
    // Starts as the opposite of the expected value, so the test passes only when endItem writes
    // the flag in both cases, false included.
    bool resetNow = !reset;
    // The item ends as a failure, which shows that a failed last item completes the collection
    // too.
    collection.endItem(item, QStringLiteral("x"), false, &resetNow);
    QCOMPARE(resetNow, reset);
    // Every row ended the Text item before: only a reset clears its flag.
    QCOMPARE(collection.textDone(), !reset);
}

// With a usable base name the items are named from it, and the picture adds the last four
// characters of its source. Without one, the picture and zip take the source's last segment, and
// the other two fall back to "_about.txt" and "picture.png".
void tst_Collection::itemNames_data()
{
    QTest::addColumn<QString>("name"); // dropped name text; null for no drop
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bytes"); // for the suffix "png"
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("zip");

    QTest::newRow("named, a local path") << "My Project"
                                         << "/home/u/pictures/photo.png"
                                         << "My_Project_about.txt"
                                         << "My_Project.png"
                                         << "My_Project.png"
                                         << "My_Project.zip";
    // The last four characters are "jpeg", without the dot, hence "Pjpeg". No extension is looked
    // for.
    QTest::newRow("named, the last four characters as they are") << "P"
                                                                 << "C:\\pics\\photo.jpeg"
                                                                 << "P_about.txt"
                                                                 << "P.png"
                                                                 << "Pjpeg"
                                                                 << "P.zip";
    // The last four are "/b/c"; dropping the separators afterwards leaves "bc", with no further
    // characters taken to make up for them.
    QTest::newRow("named, separators leave the taken suffix") << "P"
                                                              << "http://h/a/b/c"
                                                              << "P_about.txt"
                                                              << "P.png"
                                                              << "Pbc"
                                                              << "P.zip";
    QTest::newRow("named, back slashes too") << "P"
                                             << "x\\y\\z"
                                             << "P_about.txt"
                                             << "P.png"
                                             << "Pyz"
                                             << "P.zip";
    // The last four are ".p", a line feed and "g", which leaves ".pg". Removing the control first
    // would have taken "b.pg" and given "Pb.pg".
    QTest::newRow("named, controls leave the taken suffix, after it was taken") << "P"
                                                                                << "/a/b.p\ng"
                                                                                << "P_about.txt"
                                                                                << "P.png"
                                                                                << "P.pg"
                                                                                << "P.zip";
    QTest::newRow("no name: a local path's last segment") << QString() << "/home/u/photo.png"
                                                          << "_about.txt"
                                                          << "picture.png"
                                                          << "photo.png"
                                                          << "photo.png";
    // The segment "a%2Fb.zip" decodes to "a/b.zip", so the separator that decoding brings out has
    // to be honoured as well, leaving "b.zip".
    QTest::newRow("no name: an address's decoded last segment")
        << QString() << "http://host/dir/a%2Fb.zip"
        << "_about.txt"
        << "picture.png"
        << "b.zip"
        << "b.zip";
    QTest::newRow("no name: an address ending in a separator gives its host")
        << QString() << "https://example.org/files/"
        << "_about.txt"
        << "picture.png"
        << "example.org"
        << "example.org";
    QTest::newRow("no name: a Windows path, its drive no scheme")
        << QString() << "C:\\pics\\photo.gif"
        << "_about.txt"
        << "picture.png"
        << "photo.gif"
        << "photo.gif";
    // A local path has no host to fall back on, so the name is empty. QCOMPARE treats null and
    // empty strings as equal, so this does not tell which one comes back.
    QTest::newRow("no name: a path ending in .. gives nothing")
        << QString() << "/tmp/.."
        << "_about.txt"
        << "picture.png" << QString() << QString();
    // "%2E%2E" is ".." once decoded, so the dot check has to see the decoded text.
    QTest::newRow("no name: an address ending in a dot segment gives its host")
        << QString() << "http://h/a/%2E%2E"
        << "_about.txt"
        << "picture.png"
        << "h"
        << "h";
    // Unlike the rows with QString(), this one does call takeName; the name cleans to nothing and
    // the fallbacks apply as if none was dropped.
    QTest::newRow("dots-only name counts as none") << "..."
                                                   << "/p/photo.png"
                                                   << "_about.txt"
                                                   << "picture.png"
                                                   << "photo.png"
                                                   << "photo.png";

    // Names that would show as something else: U+202E shows "piz.exe" as
    // "exe.zip" and "gnp.exe" as "exe.png".
    QTest::newRow("no name: an address's encoded right-to-left override")
        << QString() << "https://example.org/files/%E2%80%AEpiz.exe"
        << "_about.txt"
        << "picture.png"
        << "piz.exe"
        << "piz.exe";
    QTest::newRow("no name: a local file named with a right-to-left override")
        << QString() << QString::fromUtf16(u"/p/\u202Egnp.exe") << "_about.txt"
        << "picture.png"
        << "gnp.exe"
        << "gnp.exe";
    QTest::newRow("no name: bidi isolates, zero-width characters, a tag beyond the BMP")
        << QString() << QString::fromUtf16(u"/p/\u2067lo\u200Bgo\u2069\U000E0041.png")
        << "_about.txt"
        << "picture.png"
        << "logo.png"
        << "logo.png";
    // The escapes are the UTF-8 bytes of U+200B and U+FEFF. Nothing is left of the segment once
    // they go, so the host is used.
    QTest::newRow("no name: an address of format characters only gives its host")
        << QString() << "http://h/a/%E2%80%8B%EF%BB%BF"
        << "_about.txt"
        << "picture.png"
        << "h"
        << "h";
    // Dropping U+200B turns the segment into "..", so the check for dot segments must come after
    // the removal.
    QTest::newRow("no name: a format character between two dots")
        << QString() << QString::fromUtf16(u"/p/.\u200B.") << "_about.txt"
        << "picture.png" << QString() << QString();
    QTest::newRow("no name: a decomposed file name is stored composed")
        << QString() << QString::fromUtf16(u"/p/Cafe\u0301.png") << "_about.txt"
        << "picture.png" << QString::fromUtf16(u"Caf\u00E9.png")
        << QString::fromUtf16(u"Caf\u00E9.png");
    // Format characters go before the four are counted, unlike the line feed above: the result is
    // ".png", where counting first would give "png" and the name "Ppng".
    QTest::newRow("named, a format character is no one of the four")
        << "P" << QString::fromUtf16(u"/p/shot.pn\u200Bg") << "P_about.txt"
        << "P.png"
        << "P.png"
        << "P.zip";
    QTest::newRow("named, a right-to-left override is no one of the four")
        << "P" << QString::fromUtf16(u"/p/x\u202Egnp") << "P_about.txt"
        << "P.png"
        << "Pxgnp"
        << "P.zip";
    // Composed, the last four are C, a, f and the accented letter. Counted on the decomposed text,
    // the accent would take a place of its own and the C would be lost.
    QTest::newRow("named, the four counted on the composed source")
        << "P" << QString::fromUtf16(u"/p/Cafe\u0301") << "P_about.txt"
        << "P.png" << QString::fromUtf16(u"PCaf\u00E9") << "P.zip";
    // The four are counted in code points: the pair and "abc" are five UTF-16 units. Taking four
    // units would cut the pair and leave a lone low surrogate.
    QTest::newRow("named, a pair beyond the BMP is one of the four")
        << "P" << QString::fromUtf16(u"/p/x\U0001F600abc") << "P_about.txt"
        << "P.png" << QString::fromUtf16(u"P\U0001F600abc") << "P.zip";
}

void tst_Collection::itemNames()
{
    QFETCH(QString, name);
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    QFETCH(QString, image);
    QFETCH(QString, zip);

    Collection collection;
    // Null stands for no drop at all, while an empty or dots-only text would still be a drop. A
    // row without a name must therefore use QString().
    if (!name.isNull())
        collection.takeName(name);
    QCOMPARE(collection.textItemName(), text);
    QCOMPARE(collection.pictureBytesItemName(QStringLiteral("png")), bytes);
    QCOMPARE(collection.imageItemName(source), image);
    QCOMPARE(collection.zipItemName(source), zip);
}

// An item name is joined to the folder only when it is a single path component; for the others the
// expected path is empty, so nothing can land outside the folder.
void tst_Collection::itemPath_data()
{
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<QString>("path");

    QTest::newRow("one component") << "a.zip"
                                   << "/dest/a.zip";
    // Only the exact names "." and ".." are refused, not every name that starts with a dot.
    QTest::newRow("a leading dot is still one") << ".a"
                                                << "/dest/.a";
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("dot") << "." << QString();
    QTest::newRow("dot dot") << ".." << QString();
    QTest::newRow("a slash") << "a/b" << QString();
    QTest::newRow("a back slash") << "a\\b" << QString();
    // The length 3 is needed: without it fromUtf16 would stop at the NUL and the row would test
    // plain "a".
    QTest::newRow("a NUL") << QString::fromUtf16(u"a\0b", 3) << QString();
}

void tst_Collection::itemPath()
{
    QFETCH(QString, itemName);
    QFETCH(QString, path);
    QCOMPARE(Collection::itemPath(QStringLiteral("/dest"), itemName), path);
}

void tst_Collection::destinationAndHeaderLines()
{
    // The line feed and U+2029 inside the path vanish, so the only line break is the one that ends
    // the line. These lines end with a break, where item entries begin with one.
    QCOMPARE(DestinationLogText(QStringLiteral("/a\nb\u2029c")),
             QStringLiteral("Dest.path: /abc\r\n"));
    QCOMPARE(DestinationLogText(QString::fromUtf16(u"/d/\u202Ecod.exe/Cafe\u0301")),
             QString::fromUtf16(u"Dest.path: /d/cod.exe/Caf\u00E9\r\n"));
    QCOMPARE(DestinationLogText(QString()), QStringLiteral("Dest.path: \r\n"));
    const QDate date(2026, 3, 7);
    // The month's short name depends on the system locale, so the expected day is made with the
    // same locale and format. The check below then pins the parts that are known: "07-" with its
    // leading zero, and the four-digit year.
    const QString day = QLocale::system().toString(date, QStringLiteral("dd-MMM-yyyy"));
    QVERIFY(day.startsWith(QLatin1String("07-")) && day.endsWith(QLatin1String("-2026")));
    // The header writes "Dest.path=" without a space, where DestinationLogText writes "Dest.path:
    // ".
    QCOMPARE(HeaderLogText(date, QStringLiteral("/d\r\ne")),
             day + QStringLiteral("\r\nDest.path=/de\r\n"));
}

// Removal covers line breaks, control characters and format characters; what remains is composed,
// and other text stays as it is.
void tst_Collection::logLineText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("nothing to change") << "a.zip"
                                       << "a.zip";
    QTest::newRow("other scripts stay")
        << QString::fromUtf16(u"\u041F\u0440\u043E") << QString::fromUtf16(u"\u041F\u0440\u043E");
    QTest::newRow("CR, LF and the Unicode line breaks")
        << QString::fromUtf16(u"a\r\nb\u2028c\u2029d\u0085e") << "abcde";
    QTest::newRow("C0 controls, delete, C1 controls")
        << QString::fromUtf16(u"a\u0001b\u007Fc\u009Bd") << "abcd";
    QTest::newRow("bidi controls")
        << QString::fromUtf16(u"a\u202Eb\u2066c\u2069\u200Fd\u061C") << "abcd";
    QTest::newRow("zero-width characters, byte order mark, soft hyphen")
        << QString::fromUtf16(u"\uFEFFa\u200Bb\u2060c\u00ADd") << "abcd";
    // U+E0041 takes two UTF-16 units. Looking at single units would miss it or leave half of it
    // behind, so characters must be judged as whole code points.
    QTest::newRow("a tag beyond the BMP goes as a whole pair")
        << QString::fromUtf16(u"a\U000E0041b") << "ab";
    QTest::newRow("a pair beyond the BMP that is no format character stays")
        << QString::fromUtf16(u"a\U0001F600b") << QString::fromUtf16(u"a\U0001F600b");
    QTest::newRow("a decomposed accent is composed")
        << QString::fromUtf16(u"Cafe\u0301") << QString::fromUtf16(u"Caf\u00E9");
    // Removal has to come before composing: U+200B keeps the letter and accent apart. In the other
    // order the first pass would leave them decomposed and a second would join them, so the line
    // would not stay the same.
    QTest::newRow("a format character between a letter and its accent")
        << QString::fromUtf16(u"e\u200B\u0301") << QString::fromUtf16(u"\u00E9");
    QTest::newRow("a line break between a letter and its accent")
        << QString::fromUtf16(u"e\n\u0301") << QString::fromUtf16(u"\u00E9");
    QTest::newRow("a lone surrogate stays")
        << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"))
        << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
}

void tst_Collection::logLineText()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(LogLineText(text), line);
    // Once made, a line stays as it is.
    QCOMPARE(LogLineText(line), line);
}

// Makes a main() without an application object, so nothing tested here may depend on one. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(tst_Collection)
#include "tst_Collection.moc"
