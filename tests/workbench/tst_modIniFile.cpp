/*
 * Checks the settings-file functions by comparing their answers and the bytes they leave on disk
 * with exact expected values. Each table function supplies rows of input and expectation, and the
 * test of the same name runs once per row in a temporary folder of its own. Most calls go straight
 * to the functions. Where a write has to race another, run as another user or be ended by the
 * system, a separate program named by INIWRITE does it and reports the result on standard output.
 * Nearly all write tests also list the folder afterwards, so a stray helper file counts as a
 * failure.
 */
#include "modIniFile.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The settings file: lookup rules of the classic profile reader, the layout
// its writer leaves, and writes that fail without harming the earlier file.
class tst_modIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // a file left by an earlier one.
    void init();
    // Qt Test pairs a slot with the slot of the same name plus _data by name alone, so renaming
    // one means renaming the other.
    void readValue_data();
    void readValue();
    void leadingNumber_data();
    void leadingNumber();
    void firstRun();
    void writeKeepsTheRest_data();
    void writeKeepsTheRest();
    void refusedWrite_data();
    void refusedWrite();
    void noRegularFile_data();
    void noRegularFile();
    void twoWritersAtOnce();
    void settingsFileOfExecutable_data();
    void settingsFileOfExecutable();
    void unwritableFolder();
    void writeKilledHalfway();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Vantrel.ini")); }

    // Owns the folder of the current row. Destroying the object deletes the folder with its
    // contents, which works only while the folder can be written to.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;

// What ReadIniValue returns for a missing file, section or key. It is ordinary text, so a file
// that really stores it reads the same as one without the key.
const QString noValue = QStringLiteral("<no value>");

// Runs the writer program (the built one unless writer names a copy),
// through wrapper (a command and its arguments) when one is given. Its
// output, "true" or "false"; "<crashed>" when the system ended it.
QString runWriter(const QStringList &wrapper, const QStringList &args,
                  const QString &writer = QStringLiteral(INIWRITE))
{
    // The wrapper comes first, then the writer, then its arguments. With an empty wrapper the
    // writer itself becomes the program to start.
    QStringList command = wrapper;
    command << writer << args;
    QProcess process;
    // The run path names the writer's own folder; a process that may not read
    // /proc/self/exe (some sandboxes, for other users) cannot resolve it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The writer's folder goes in front of the existing search path. The colon is added only when
    // there is a path to follow, because the loader takes an empty entry as the current folder.
    const QString folder = QFileInfo(writer).absolutePath();
    const QString paths = env.value(QStringLiteral("LD_LIBRARY_PATH"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"),
               paths.isEmpty() ? folder : folder + u':' + paths);
    // A sanitizer build's leak check needs /proc too; this short program is
    // not what it is for.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Options already set stay in force, with this one behind them: "verbosity=1" becomes
    // "verbosity=1:detect_leaks=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + u':') + QStringLiteral("detect_leaks=0"));
    // Has to come before the start; a running process keeps the environment it was given.
    process.setProcessEnvironment(env);
    // The list is passed by reference, so by the time start() runs, takeFirst() has already
    // removed the program name from it and only the arguments remain.
    process.start(command.takeFirst(), command);
    // Also false when the program could not be started at all, so that case ends in the same text
    // as a timeout. A process still running is killed when the QProcess object goes out of scope.
    if (!process.waitForFinished(30000))
        return QStringLiteral("<hung>");
    // On Unix this means ended by a signal. A writer that merely fails still exits normally and
    // prints "false".
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("<crashed>");
    // Lines of a sanitizer runtime ("==pid==...") are not the writer's.
    const QStringList said = QString::fromLocal8Bit(process.readAllStandardError())
                                 .split(u'\n', Qt::SkipEmptyParts)
                                 .filter(QRegularExpression(QStringLiteral("^(?!==\\d+==)")));
    // Anything left on standard error replaces the result, so a comparison with "true" or "false"
    // fails and shows the message.
    if (!said.isEmpty())
        return QStringLiteral("<spoke on standard error: %1>").arg(said.join(u' '));
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

} // namespace

void tst_modIniFile::init()
{
    // The new folder is created first; the assignment then destroys the previous one, deleting its
    // files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Each row is a complete file plus one lookup in it. The rows fix the reading rules that the
// writer's output has to obey too.
void tst_modIniFile::readValue_data()
{
    QTest::addColumn<QByteArray>("content"); // a null array: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString pos = QStringLiteral("POSITION");
    const QString left = QStringLiteral("Left");
    QTest::newRow("no file") << QByteArray() << pos << left << noValue;
    QTest::newRow("no such section") << QByteArray("[PATHS]\r\nLeft=5\r\n") << pos << left
                                     << noValue;
    QTest::newRow("no such key") << QByteArray("[POSITION]\r\nTop=5\r\n") << pos << left
                                 << noValue;
    QTest::newRow("key of another section")
        << QByteArray("[POSITION]\r\nTop=5\r\n[PATHS]\r\nLeft=7\r\n") << pos << left << noValue;
    // A key that is present but empty gives an empty string, which is a different answer from a
    // missing key.
    QTest::newRow("empty value") << QByteArray("[POSITION]\r\nLeft=\r\n") << pos << left
                                 << QString();
    QTest::newRow("negative position") << QByteArray("[POSITION]\r\nLeft=-150\r\nTop=-75\r\n")
                                       << pos << QStringLiteral("Top") << QStringLiteral("-75");
    // The reader returns the text unchanged; cutting "120abc" down to 120 is left to
    // LeadingNumber.
    QTest::newRow("digits and letters") << QByteArray("[POSITION]\r\nLeft=120abc\r\n") << pos
                                        << left << QStringLiteral("120abc");
    QTest::newRow("lower-case names in the file")
        << QByteArray("[position]\r\nleft=975\r\n") << pos << left << QStringLiteral("975");
    QTest::newRow("lower-case names asked for")
        << QByteArray("[POSITION]\r\nLeft=975\r\n") << QStringLiteral("position")
        << QStringLiteral("LEFT") << QStringLiteral("975");
    QTest::newRow("duplicate keys: the first wins")
        << QByteArray("[POSITION]\r\nLeft=1\r\nTop=9\r\nleft=2\r\n") << pos << left
        << QStringLiteral("1");
    QTest::newRow("line feeds only") << QByteArray("[POSITION]\nLeft=3\n") << pos << left
                                     << QStringLiteral("3");
    QTest::newRow("comments around") << QByteArray("; by hand\r\n[POSITION]\r\n; old\r\nLeft=4\r\n")
                                     << pos << left << QStringLiteral("4");
    // Blanks and tabs go on both sides of the equals sign, so the key "Left " is still found as
    // "Left".
    QTest::newRow("blanks around the value are dropped")
        << QByteArray("[POSITION]\r\nLeft = \t 12 \r\n") << pos << left << QStringLiteral("12");
    // The stored text is \"\"/a b \"\" without the backslashes. Only the outermost quotes go, so
    // the inner pair and the blank before the closing quote survive.
    QTest::newRow("one pair of quotes is dropped")
        << QByteArray("[PATHS]\r\nDestination=\"\"/a b \"\"\r\n") << QStringLiteral("PATHS")
        << QStringLiteral("Destination") << QStringLiteral("\"/a b \"");
    QTest::newRow("carriage returns alone end lines")
        << QByteArray("[PATHS]\rLeft=8\r[POSITION]\rLeft=9\r") << pos << left << QStringLiteral("9");
    // The literal macro keeps the full length including the NULs; a QByteArray built from a plain
    // string would stop at the first one and hold only the section line.
    QTest::newRow("a NUL ends a line") << QByteArrayLiteral("[POSITION]\0Left=6\0") << pos << left
                                       << QStringLiteral("6");
    // No closing bracket follows "[Other", so Left=5 no longer belongs to POSITION although no
    // other complete section starts before it.
    QTest::newRow("a section left open hides the keys after it")
        << QByteArray("[POSITION]\r\n[Other\r\nLeft=5\r\n") << pos << left << noValue;
    // The literal is six characters long with the NUL inside. The name must not be cut to "Left",
    // which would find the 5.
    QTest::newRow("a name asked for with a NUL") << QByteArray("[POSITION]\r\nLeft=5\r\n")
                                                 << pos << QStringLiteral("Left\0x") << noValue;
    // What the writer makes of a value with line breaks, and the texts that
    // only look like it, which read as they always did.
    const QString paths = QStringLiteral("PATHS");
    const QString destination = QStringLiteral("Destination");
    // The encoded shape opens with two quotes and closes with a backslash and a quote. Between
    // them a doubled backslash stands for one, and backslash r and backslash n stand for the line
    // break characters.
    QTest::newRow("an encoded value")
        << QByteArray("[PATHS]\r\nDestination=\"\"/a\\\\b\\r\\nc\\n\\\"\r\n") << paths
        << destination << QStringLiteral("/a\\b\r\nc\n");
    // The writer encodes only values with line breaks, so this text is not its work. It is read as
    // a plain quoted value: one outer pair of quotes goes and both backslashes stay.
    QTest::newRow("the encoded shape without a line break")
        << QByteArray("[PATHS]\r\nDestination=\"\"/a\\\\b\\\"\r\n") << paths << destination
        << QStringLiteral("\"/a\\\\b\\");
    // One escape outside the known set, here backslash t, makes the whole value plain text; the
    // backslash n before it is then not decoded either.
    QTest::newRow("the encoded shape with an unknown escape")
        << QByteArray("[PATHS]\r\nDestination=\"\"/a\\nb\\t\\\"\r\n") << paths << destination
        << QStringLiteral("\"/a\\nb\\t\\");
    QTest::newRow("escapes in plain quotes stay as they are")
        << QByteArray("[PATHS]\r\nDestination=\"C:\\new\\\"\r\n") << paths << destination
        << QStringLiteral("C:\\new\\");
    QTest::newRow("two quotes at both ends")
        << QByteArray("[PATHS]\r\nDestination=\"\"/a\\nb\"\"\r\n") << paths << destination
        << QStringLiteral("\"/a\\nb\"");
    // Read to its end like any other file.
    QTest::newRow("a 100 MB file")
        << QByteArray("[POSITION]\r\nLeft=1\r\n; " + QByteArray(100 * 1024 * 1024, 'x') +
                      "\r\n[PATHS]\r\nDestination=/far\r\n")
        << paths << destination << QStringLiteral("/far");
    // The path has 11 + 289 = 300 characters, so the expected text is the 11 of the folder prefix
    // and 244 of the repeated letter.
    const QByteArray longPath = "/home/user/" + QByteArray(289, 'd');
    QTest::newRow("300-character destination: its first 255")
        << QByteArray("[PATHS]\r\nDestination=" + longPath + "\r\n") << QStringLiteral("PATHS")
        << QStringLiteral("Destination") << QString::fromLatin1(longPath.left(255));
}

void tst_modIniFile::readValue()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    // A null array leaves the path without a file, and the existence check after the read relies
    // on that difference.
    if (!content.isNull())
        QVERIFY(writeBytes(iniPath(), content));
    QCOMPARE(ReadIniValue(section, key, iniPath()), expected);
    // Reading never creates or changes the file.
    QCOMPARE(QFile::exists(iniPath()), !content.isNull());
    if (!content.isNull())
        QCOMPARE(readAll(iniPath()), content);
}

// The number is taken from the start of the text and ends at the first character that cannot
// continue it: "1.5.3" stops at the second period and gives 1.5.
void tst_modIniFile::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");

    QTest::newRow("whole") << QStringLiteral("975") << 975.0;
    QTest::newRow("negative") << QStringLiteral("-150") << -150.0;
    QTest::newRow("digits, then letters") << QStringLiteral("120abc") << 120.0;
    QTest::newRow("fraction") << QStringLiteral("12.5") << 12.5;
    QTest::newRow("two periods") << QStringLiteral("1.5.3") << 1.5;
    QTest::newRow("period without digits after") << QStringLiteral("7.") << 7.0;
    QTest::newRow("letters first") << QStringLiteral("abc") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    // The text starts with a character that is no digit, so a missing setting turns into 0 without
    // a special case.
    QTest::newRow("the missing-value text") << noValue << 0.0;
    QTest::newRow("a minus sign alone") << QStringLiteral("-x") << 0.0;
}

void tst_modIniFile::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    // QCOMPARE allows doubles a tiny relative difference, but an expected 0 is matched only by
    // zero itself.
    QCOMPARE(LeadingNumber(text), number);
}

void tst_modIniFile::firstRun()
{
    // What the window's unload writes after a start without a settings file.
    QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), iniPath()),
             noValue);
    // The file does not exist yet, so this write has to create both the file and the section. The
    // second write then finds the section and adds its key below Left.
    QVERIFY(WriteIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"),
                          QStringLiteral("0"), iniPath()));
    QVERIFY(WriteIniValue(QStringLiteral("POSITION"), QStringLiteral("Top"),
                          QStringLiteral("-150"), iniPath()));
    QVERIFY(WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), noValue,
                          iniPath()));

    // The profile writer's layout: no spaces, CR LF, no byte-order mark,
    // order of first insertion.
    QCOMPARE(readAll(iniPath()),
             QByteArray("[POSITION]\r\nLeft=0\r\nTop=-150\r\n[PATHS]\r\nDestination=<no value>\r\n"));
    QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Top"), iniPath()),
             QStringLiteral("-150"));
    // The key now exists with this very text as its value, so the answer equals the one before the
    // first write although it comes about differently.
    QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), iniPath()),
             noValue);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Vantrel.ini")});
}

// Each row gives the whole file before and after one write. The test also reads the value back, so
// every value listed here has to survive the round trip exactly.
void tst_modIniFile::writeKeepsTheRest_data()
{
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // Trailing blanks, blanks around an equals sign and an empty line are here to be kept byte for
    // byte; rewriting the file from parsed keys would lose them.
    const QByteArray others = "; kept by hand  \r\n[Other]\r\nx = y \r\n;comment\r\n\r\n";
    QTest::newRow("replaced in place, comments kept")
        << QByteArray(others + "[POSITION]\r\nLeft=1\r\n; note\r\nTop=2\r\n\r\n[Z]\nz=1\n")
        << QStringLiteral("POSITION") << QStringLiteral("Top") << QStringLiteral("-150")
        << QByteArray(others + "[POSITION]\r\nLeft=1\r\n; note\r\nTop=-150\r\n\r\n[Z]\nz=1\n");
    // Top goes directly below Left=1, and the empty line still separates the two sections.
    QTest::newRow("new key after the section's last line, before the blank ones")
        << QByteArray("[POSITION]\r\nLeft=1\r\n\r\n[PATHS]\r\nDestination=/d\r\n")
        << QStringLiteral("POSITION") << QStringLiteral("Top") << QStringLiteral("5")
        << QByteArray("[POSITION]\r\nLeft=1\r\nTop=5\r\n\r\n[PATHS]\r\nDestination=/d\r\n");
    // The last line "x=1" has no line end, so one is added first. Without it the new section
    // header would become part of the value of x.
    QTest::newRow("new section at the end of a file without a last line end")
        << QByteArray("[Other]\r\nx=1") << QStringLiteral("PATHS")
        << QStringLiteral("Destination") << QStringLiteral("/media/drop zone")
        << QByteArray("[Other]\r\nx=1\r\n[PATHS]\r\nDestination=/media/drop zone\r\n");
    // The key keeps the file's spelling, but the line is rebuilt, so "left = 1" becomes "left=7"
    // without the blanks.
    QTest::newRow("names found without regard to case keep their spelling")
        << QByteArray("[position]\r\nleft = 1\r\n") << QStringLiteral("POSITION")
        << QStringLiteral("Left") << QStringLiteral("7")
        << QByteArray("[position]\r\nleft=7\r\n");
    QTest::newRow("duplicate keys: the first is the one replaced")
        << QByteArray("[POSITION]\r\nLeft=1\r\nLeft=2\r\n") << QStringLiteral("POSITION")
        << QStringLiteral("Left") << QStringLiteral("3")
        << QByteArray("[POSITION]\r\nLeft=3\r\nLeft=2\r\n");
    // Values are stored as UTF-8, and only the first equals sign on a line separates key from
    // value, so the one inside the folder name comes back intact.
    QTest::newRow("a folder with letters beyond ASCII and an equals sign")
        << QByteArray() << QStringLiteral("PATHS") << QStringLiteral("Destination")
        << QStringLiteral("/home/j\u00FCrgen/a=b")
        << QByteArray("[PATHS]\r\nDestination=/home/j\xC3\xBCrgen/a=b\r\n");
    // The reader drops blanks around a value and then one pair of quotes, so quotes are what
    // carries the outer blanks through.
    QTest::newRow("a folder with blanks at its ends is quoted")
        << QByteArray("[PATHS]\r\nDestination=/d\r\n") << QStringLiteral("PATHS")
        << QStringLiteral("Destination") << QStringLiteral(" /media/drop zone ")
        << QByteArray("[PATHS]\r\nDestination=\" /media/drop zone \"\r\n");
    // The reader would strip the value's own quotes, so a second pair is put around them for it to
    // remove instead.
    QTest::newRow("a value in quotes keeps them")
        << QByteArray() << QStringLiteral("PATHS") << QStringLiteral("Destination")
        << QStringLiteral("\"x\"") << QByteArray("[PATHS]\r\nDestination=\"\"x\"\"\r\n");
    // Only the rewritten line gets CR LF; the lines before it keep their single carriage return.
    QTest::newRow("a key is found where the reader finds it: lines ended by carriage returns")
        << QByteArray("[POSITION]\rLeft=1\rTop=2\r") << QStringLiteral("POSITION")
        << QStringLiteral("Top") << QStringLiteral("3")
        << QByteArray("[POSITION]\rLeft=1\rTop=3\r\n");
    QTest::newRow("a section behind a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[POSITION]\r\nLeft=1\r\n") << QStringLiteral("POSITION")
        << QStringLiteral("Left") << QStringLiteral("2")
        << QByteArray("\xEF\xBB\xBF[POSITION]\r\nLeft=2\r\n");
    // Appended after "[Old", the key would be out of the reader's sight, and the next lookup of
    // Top would not find it.
    QTest::newRow("a new key goes before a section left open")
        << QByteArray("[POSITION]\r\nLeft=1\r\n[Old\r\nTop=7\r\n") << QStringLiteral("POSITION")
        << QStringLiteral("Top") << QStringLiteral("2")
        << QByteArray("[POSITION]\r\nLeft=1\r\nTop=2\r\n[Old\r\nTop=7\r\n");
    // A section name may spread over several lines up to its closing bracket, and blanks and line
    // breaks around it do not count.
    QTest::newRow("a section named on the line after its bracket")
        << QByteArray("[\r\n\r\n POSITION ]\r\nLeft=1\r\n") << QStringLiteral("POSITION")
        << QStringLiteral("Left") << QStringLiteral("2")
        << QByteArray("[\r\n\r\n POSITION ]\r\nLeft=2\r\n");
    // Placed behind the open bracket, the new header would be swallowed as part of that bracket's
    // name.
    QTest::newRow("a new section goes before a bracket open at the end")
        << QByteArray("[Other]\r\nx=1\r\n[\r\n") << QStringLiteral("PATHS")
        << QStringLiteral("Destination") << QStringLiteral("/d")
        << QByteArray("[Other]\r\nx=1\r\n[PATHS]\r\nDestination=/d\r\n[\r\n");
    // One line, in a shape no earlier value was written in; nothing of it
    // can pass for a line of its own.
    QTest::newRow("a value with line breaks is encoded")
        << QByteArray("[PATHS]\r\nDestination=/d\r\n[POSITION]\r\nLeft=1\r\n")
        << QStringLiteral("PATHS") << QStringLiteral("Destination")
        << QStringLiteral("/d\r\n[POSITION]\r\nLeft=99999")
        << QByteArray("[PATHS]\r\nDestination=\"\"/d\\r\\n[POSITION]\\r\\nLeft=99999\\\"\r\n"
                      "[POSITION]\r\nLeft=1\r\n");
    // The backslash at the value's end is doubled before the closing backslash and quote are
    // added, which keeps the end mark distinct from the content. The leading blank and the quote
    // inside need no escape.
    QTest::newRow("a value with a CR alone, a backslash at its end and blanks")
        << QByteArray() << QStringLiteral("PATHS") << QStringLiteral("Destination")
        << QStringLiteral(" \"a\rb\\")
        << QByteArray("[PATHS]\r\nDestination=\"\" \"a\\rb\\\\\\\"\r\n");
    QTest::newRow("a byte-order mark stays")
        << QByteArray("\xEF\xBB\xBF; notes\r\n") << QStringLiteral("POSITION")
        << QStringLiteral("Left") << QStringLiteral("0")
        << QByteArray("\xEF\xBB\xBF; notes\r\n[POSITION]\r\nLeft=0\r\n");
}

void tst_modIniFile::writeKeepsTheRest()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);

    QVERIFY(writeBytes(iniPath(), earlier));
    QVERIFY(WriteIniValue(section, key, value, iniPath()));
    QCOMPARE(readAll(iniPath()), expected);
    // Equal bytes alone would not show that the reader agrees with the writer; this ties the two
    // together for every row.
    QCOMPARE(ReadIniValue(section, key, iniPath()), value);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Vantrel.ini")});
}

// In these rows the write must return false. Five have names or values that could not be read back
// as given, and the last two have a path that cannot take a file.
void tst_modIniFile::refusedWrite_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("relativePath");

    // The reader would take a NUL for a line end.
    QTest::newRow("value with a NUL")
        << QStringLiteral("PATHS") << QStringLiteral("Destination")
        << QStringLiteral("/d\0[POSITION]\0Left=99999") << QStringLiteral("Vantrel.ini");
    // Written out, the header would be "[PATHS]x]", which the reader would end at the first
    // bracket and take as PATHS.
    QTest::newRow("section with a closing bracket")
        << QStringLiteral("PATHS]x") << QStringLiteral("Destination") << QStringLiteral("/d")
        << QStringLiteral("Vantrel.ini");
    QTest::newRow("key that would be a comment")
        << QStringLiteral("PATHS") << QStringLiteral(";Destination") << QStringLiteral("/d")
        << QStringLiteral("Vantrel.ini");
    QTest::newRow("key that would open a section")
        << QStringLiteral("PATHS") << QStringLiteral("[Destination]") << QStringLiteral("/d")
        << QStringLiteral("Vantrel.ini");
    // Blanks next to the brackets are ignored when reading, so this section would be found as
    // "PATHS" and not under the name that was asked for.
    QTest::newRow("section with a blank at its end")
        << QStringLiteral("PATHS ") << QStringLiteral("Destination") << QStringLiteral("/d")
        << QStringLiteral("Vantrel.ini");
    // The missing folder must not be created either; the list of entries compared afterwards has
    // no room for it.
    QTest::newRow("missing folder") << QStringLiteral("PATHS") << QStringLiteral("Destination")
                                    << QStringLiteral("/d") << QStringLiteral("gone/Vantrel.ini");
    QTest::newRow("a folder of that name") << QStringLiteral("PATHS")
                                           << QStringLiteral("Destination") << QStringLiteral("/d")
                                           << QStringLiteral("folder");
}

void tst_modIniFile::refusedWrite()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, relativePath);

    const QByteArray earlier = "[PATHS]\r\nDestination=/earlier\r\n";
    // The file is there in every row, including the two that aim elsewhere, so harm to a
    // neighbouring file shows as well.
    QVERIFY(writeBytes(iniPath(), earlier));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));

    QVERIFY(!WriteIniValue(section, key, value, m_dir->filePath(relativePath)));
    QCOMPARE(readAll(iniPath()), earlier);
    QCOMPARE(entries(m_dir->path()),
             (QStringList{QStringLiteral("Vantrel.ini"), QStringLiteral("folder")}));
    // Listing the outer folder does not look inside this one, so a helper file dropped there needs
    // its own check.
    QVERIFY(QDir(m_dir->filePath(QStringLiteral("folder"))).isEmpty());
}

void tst_modIniFile::noRegularFile_data()
{
    // What lies under the settings file's name: "fifo", "folder", or
    // "-> target" for a link.
    QTest::addColumn<QString>("node");

    // A FIFO that nobody writes to blocks an ordinary open for ever; a device
    // such as /dev/zero never ends.
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    // The target is relative and resolves from the link's own folder, where the test makes a FIFO
    // of that name for every row.
    QTest::newRow("a link to a FIFO") << QStringLiteral("-> pipe");
    QTest::newRow("a link to /dev/zero") << QStringLiteral("-> /dev/zero");
    QTest::newRow("a link to /dev/null") << QStringLiteral("-> /dev/null");
    // The period is the temporary folder itself, so the settings path leads to a folder through a
    // link.
    QTest::newRow("a link to a folder") << QStringLiteral("-> .");
    // A file of the kernel's that reads without end.
    QTest::newRow("a link to /proc/self/pagemap") << QStringLiteral("-> /proc/self/pagemap");
}

void tst_modIniFile::noRegularFile()
{
    QFETCH(QString, node);

    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {m_dir->filePath(QStringLiteral("pipe"))}),
             0);
    // The first three characters of the other rows are the arrow and a blank; the rest goes into
    // the link as it stands, relative or not.
    if (node == QLatin1String("fifo"))
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {iniPath()}), 0);
    else
        QVERIFY(QFile::link(node.mid(3), iniPath()));
    // Taken after the nodes are made, so the comparison at the end shows only what the reads and
    // writes changed.
    const QStringList before = entries(m_dir->path());

    // Read as no file; nothing is written, and the node stays as it was.
    QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), iniPath()),
             noValue);
    QVERIFY(!WriteIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"), QStringLiteral("2"),
                           iniPath()));
    // Storing several values at once has to refuse just as the single write does.
    QVERIFY(!WriteIniValues(
        {{QStringLiteral("POSITION"), QStringLiteral("Left"), QStringLiteral("2")},
         {QStringLiteral("PATHS"), QStringLiteral("Destination"), QStringLiteral("/d")}},
        iniPath()));
    // Created after the write attempts, so it describes the node as they left it.
    const QFileInfo info(iniPath());
    if (node == QLatin1String("fifo")) {
        QVERIFY(!info.isSymLink());
        // The test command follows links, so the check above for a link is needed to prove that
        // the FIFO itself is still there.
        QCOMPARE(QProcess::execute(QStringLiteral("test"), {QStringLiteral("-p"), iniPath()}), 0);
    } else {
        // Qt reports the target as an absolute path, so the row's text is made absolute and
        // cleaned the same way: "." becomes the temporary folder, while "/dev/zero" stays as it
        // is.
        QCOMPARE(info.symLinkTarget(),
                 QDir::cleanPath(QDir(m_dir->path()).absoluteFilePath(node.mid(3))));
    }
    QCOMPARE(entries(m_dir->path()), before);
}

void tst_modIniFile::twoWritersAtOnce()
{
    // Each writer stores its three keys at once; whichever ends last, the
    // file is wholly one writer's, with the other section kept.
    const QByteArray earlier = "[Other]\r\nx=1\r\n";
    // Builds the complete file one writer should leave. A writer that starts from the other's
    // finished file replaces all three values in place, so the result is the same in either order.
    const auto written = [&](const char *n, const char *folder) {
        return earlier + "[POSITION]\r\nLeft=" + n + "\r\nTop=" + n +
               "\r\n[PATHS]\r\nDestination=" + folder + "\r\n";
    };
    const QByteArray first = written("111", "/first");
    const QByteArray second = written("2222", "/second one");
    // Only starts the process and returns at once, so both writers can run at the same time;
    // runWriter would wait for the first to end.
    const auto start = [&](QProcess &writer, const QString &n, const QString &folder) {
        writer.start(QStringLiteral(INIWRITE),
                     {QStringLiteral("POSITION"), QStringLiteral("Left"), n,
                      QStringLiteral("POSITION"), QStringLiteral("Top"), n, QStringLiteral("PATHS"),
                      QStringLiteral("Destination"), folder, iniPath()});
    };
    int firstLast = 0;
    int secondLast = 0;
    for (int trial = 0; trial < 150; ++trial) {
        // Each trial starts again from the file without the three keys, so a result cannot be left
        // over from the previous trial.
        QVERIFY(writeBytes(iniPath(), earlier));
        QProcess one;
        QProcess two;
        start(one, QStringLiteral("111"), QStringLiteral("/first"));
        start(two, QStringLiteral("2222"), QStringLiteral("/second one"));
        QVERIFY(one.waitForFinished(30000) && two.waitForFinished(30000));
        // Both must report success: the writer whose values are then replaced is not refused.
        QCOMPARE(one.readAllStandardOutput().trimmed(), QByteArray("true"));
        QCOMPARE(two.readAllStandardOutput().trimmed(), QByteArray("true"));
        const QByteArray file = readAll(iniPath());
        // The two expected files differ in value lengths and folders, so mixed keys or a longer
        // file's tail under a shorter one match neither.
        QVERIFY2(file == first || file == second, file.constData());
        ++(file == first ? firstLast : secondLast);
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Vantrel.ini")});
    }
    // The counts are information only. How often each writer ends last depends on scheduling, so
    // no split between them is demanded.
    qInfo("the first writer's file stayed %d times, the second's %d times", firstLast, secondLast);
}

void tst_modIniFile::settingsFileOfExecutable_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("settings");

    QTest::newRow("Vantrel") << QStringLiteral("/opt/vantrel/Vantrel")
                             << QStringLiteral("/opt/vantrel/Vantrel.ini");
    // The extension is replaced, not extended, so this row and the one before share one settings
    // file.
    QTest::newRow("with an extension") << QStringLiteral("/opt/vantrel/Vantrel.exe")
                                       << QStringLiteral("/opt/vantrel/Vantrel.ini");
    QTest::newRow("another name, another file") << QStringLiteral("/opt/vantrel/Vantrel-test")
                                                << QStringLiteral("/opt/vantrel/Vantrel-test.ini");
    // Only a period in the file name itself starts an extension; cutting at the last period of the
    // whole path would give "/home/u/my.ini".
    QTest::newRow("a period in the folder") << QStringLiteral("/home/u/my.tools/strip")
                                            << QStringLiteral("/home/u/my.tools/strip.ini");
    // Never a file in whatever folder the program was started from.
    QTest::newRow("a bare name: none") << QStringLiteral("Vantrel") << QString();
    QTest::newRow("a relative path: none") << QStringLiteral("./bin/Vantrel") << QString();
    QTest::newRow("no executable: none") << QString() << QString();
}

// The second comparison is the same in each row and depends on the test program's file name, so
// renaming the program means changing it here.
void tst_modIniFile::settingsFileOfExecutable()
{
    QFETCH(QString, executable);
    QFETCH(QString, settings);
    QCOMPARE(IniFilePathFor(executable), settings);
    // The running program's own: beside it, under its own name.
    QCOMPARE(IniFilePath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/tst_modIniFile.ini"));
}

void tst_modIniFile::unwritableFolder()
{
    const QByteArray earlier = "[POSITION]\r\nLeft=1\r\n";
    QVERIFY(writeBytes(iniPath(), earlier));
    // Read and execute rights for everyone let another user reach the settings file; what is
    // missing is the right to add, rename or remove entries in the folder.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly));
    // Runs on every way out, including a failed check or a skip. Without the write right restored,
    // the temporary folder could not be emptied and removed.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner);
    });

    // Whoever may write into a read-only folder anyway (root) writes as
    // nobody instead.
    QStringList wrapper;
    const QString probe = m_dir->filePath(QStringLiteral("probe"));
    // Trying a write is the test for such a user. The probe is removed at once, since the list of
    // entries at the end allows only the settings file.
    if (writeBytes(probe, "probe")) {
        QFile::remove(probe);
        // The search returns an empty string when setpriv is not installed, which is why the first
        // element is checked before use.
        wrapper = QStringList{QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                              QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")};
        if (wrapper.first().isEmpty())
            QSKIP("running as root without setpriv to write as another user");
    }

    // The build folder may lie where that user cannot go (a checkout in a
    // private temporary folder): the user runs a copy of the writer and its
    // library from a folder anyone may read.
    QTemporaryDir staged;
    QString writer = QStringLiteral(INIWRITE);
    if (!wrapper.isEmpty()) {
        QVERIFY(staged.isValid());
        // Qt creates temporary folders for their owner alone, so others first need the right to
        // enter this one.
        QVERIFY(QFile::setPermissions(staged.path(), readOnly | QFile::WriteOwner));
        const QDir built = QFileInfo(writer).absoluteDir();
        const QStringList libraries = built.entryList({QStringLiteral("libvbase.so*")});
        QVERIFY(!libraries.isEmpty());
        for (const QString &name : libraries + QStringList{QFileInfo(writer).fileName()})
            QVERIFY(QFile::copy(built.filePath(name), staged.filePath(name)));
        // runWriter puts the writer's own folder on the library path, so switching to the copy
        // also makes it load the copied library.
        writer = staged.filePath(QFileInfo(writer).fileName());
        // A trial run under the other identity, without the program name, which execute() takes
        // separately. It tells an unreachable folder, which is a skip, from a refused write, which
        // is the result wanted.
        const QStringList reach =
            wrapper.mid(1) + QStringList{QStringLiteral("test"), QStringLiteral("-x"), writer};
        if (QProcess::execute(wrapper.first(), reach) != 0)
            QSKIP("the other user cannot reach the temporary folder");
    }

    // A plain "false" is required: a crash, a timeout or a message on standard error gives another
    // text and fails.
    QCOMPARE(runWriter(wrapper,
                       {QStringLiteral("POSITION"), QStringLiteral("Left"), QStringLiteral("2"),
                        iniPath()},
                       writer),
             QStringLiteral("false"));
    QCOMPARE(readAll(iniPath()), earlier);
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Vantrel.ini")});
}

void tst_modIniFile::writeKilledHalfway()
{
    // The new text is far larger than the file size limit, so the system
    // ends the writer in the middle of writing it (or the write fails).
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is needed to limit the writer's file size");
    // The comment line of 20000 characters has to be carried over into the new text, which puts it
    // well above the 4096 bytes allowed. The test process writes this file itself and is not
    // limited.
    const QByteArray earlier =
        "[POSITION]\r\nLeft=1\r\n; " + QByteArray(20000, 'x') + "\r\n[PATHS]\r\nDestination=/d\r\n";
    QVERIFY(writeBytes(iniPath(), earlier));

    const QString outcome = runWriter({prlimit, QStringLiteral("--fsize=4096")},
                                      {QStringLiteral("POSITION"), QStringLiteral("Left"),
                                       QStringLiteral("2"), iniPath()});
    // Passing the limit normally ends a process by signal; where that signal is ignored, the write
    // fails instead. "true" would mean the limit never took effect.
    QVERIFY2(outcome == QLatin1String("<crashed>") || outcome == QLatin1String("false"),
             qPrintable(outcome));
    // The entries of the folder are not compared here, because a process ended by a signal has no
    // chance to clear up after itself.
    QCOMPARE(readAll(iniPath()), earlier);
    QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"), iniPath()),
             QStringLiteral("1"));
}

// Creates a QCoreApplication without a display, which applicationDirPath() needs. The include
// below brings in the meta-object code for a class declared in a source file.
QTEST_GUILESS_MAIN(tst_modIniFile)
#include "tst_modIniFile.moc"
