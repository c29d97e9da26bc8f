// The settings file's reader and writer on any earlier file, and their round
// trip. Promises: a write of an acceptable key succeeds and reads back (a
// value of up to 255 characters exactly, a longer one as its first 255),
// under its names in any ASCII case; any other key reads as it did before;
// the file keeps every other line byte for byte; a refused write changes
// nothing.

#include "fuzzcheck.h"
#include "modIniFile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

namespace {

// A text taken as UTF-8 bytes (the way names and values appear in files) or
// as UTF-16 code units (lone surrogates included). Its length is the next
// byte, times scale.
QString textOf(fuzz::Input &in, bool utf8, size_t scale = 1)
{
    const size_t length = in.byte() * scale;
    if (!utf8) {
        QString s;
        for (size_t i = 0; i < length && !in.empty(); ++i)
            s.append(QChar(in.raw<char16_t>()));
        return s;
    }
    QByteArray bytes;
    for (size_t i = 0; i < length && !in.empty(); ++i)
        bytes.append(char(in.byte()));
    return QString::fromUtf8(bytes);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool blank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// Names and values the writer turns down, so the file would not read back
// as written. A value's line breaks are written encoded; a NUL is not.
bool refused(const QString &section, const QString &key, const QString &value)
{
    const auto badName = [](const QString &name) {
        return name.isEmpty() || holdsLineBreak(name) || blank(name.front()) || blank(name.back());
    };
    return badName(section) || badName(key) || value.contains(QChar(0)) || section.contains(u']') ||
           key.contains(u'=') || key.startsWith(u';') || key.startsWith(u'#') ||
           key.startsWith(u'[');
}

QString swappedAsciiCase(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return s;
}

// Names as the file compares them: their bytes, ASCII letters in either case.
bool sameAsciiName(const QString &a, const QString &b)
{
    const auto folded = [](const QString &name) {
        QByteArray bytes = name.toLocal8Bit();
        for (char &c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return bytes;
    };
    return folded(a) == folded(b);
}

// The lines of bytes, each with its line end: a line feed, a NUL, a carriage
// return, or a carriage return followed by either. A byte-order mark at the
// start counts as a line of its own, since new lines may follow it directly.
QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        lines.append(bytes.left(3));
        start = 3;
    }
    for (qsizetype i = start; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' && i + 1 < bytes.size() && (bytes.at(i + 1) == '\n' || bytes.at(i + 1) == 0))
            ++i;
        else if (c != '\r' && c != '\n' && c != 0)
            continue;
        lines.append(bytes.mid(start, i + 1 - start));
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

QString shown(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" []=;#"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In the run's own temporary folder (run-fuzzer.sh points TMPDIR there).
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/fuzz_inifile-XXXXXX"));
    fuzz::Check(dir.isValid(), "a folder for the settings file");
    const QString path = dir.filePath(QStringLiteral("Vantrel.ini"));

    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const QString section = textOf(in, flags & 1);
    const QString key = textOf(in, flags & 2);
    const QString value = textOf(in, flags & 4, 3);
    const QString otherSection = textOf(in, flags & 8);
    const QString otherKey = textOf(in, flags & 8);
    const bool noFile = flags & 16;
    const QByteArray earlier = noFile ? QByteArray() : in.rest();

    QFile::remove(path);
    if (!noFile)
        fuzz::Check(writeAll(path, earlier), "the earlier file is written");
    const QString otherBefore = ReadIniValue(otherSection, otherKey, path);
    fuzz::Check(readAll(path) == (noFile ? QByteArray("<unreadable>") : earlier),
                "reading changes nothing");

    const bool written = WriteIniValue(section, key, value, path);
    const QByteArray after = readAll(path);
    const QString names = section + u'/' + key;
    if (!written) {
        fuzz::Check(refused(section, key, value), "only an unwritable key is refused", names);
        fuzz::Check(after == (noFile ? QByteArray("<unreadable>") : earlier),
                    "a refused write changes nothing", names);
        return 0;
    }
    fuzz::Check(!refused(section, key, value), "an unwritable key is refused", names);

    // Values that survive the file's encoding come back as they were given.
    if (QString::fromLocal8Bit(value.toLocal8Bit()) == value) {
        QString expected = value.left(255);
        if (value.size() > 255 && expected.back().isHighSurrogate())
            expected.chop(1);
        const QString back = ReadIniValue(section, key, path);
        fuzz::Check(back == expected, "the value reads back",
                    names + QLatin1String(" = [") + value + QLatin1String("] read [") + back +
                        QLatin1String("] file ") + shown(after));
        fuzz::Check(ReadIniValue(swappedAsciiCase(section), swappedAsciiCase(key), path) ==
                        expected,
                    "under its names in any ASCII case", names);
    }

    if (!(sameAsciiName(otherSection, section) && sameAsciiName(otherKey, key)))
        fuzz::Check(ReadIniValue(otherSection, otherKey, path) == otherBefore,
                    "any other key reads as before",
                    otherSection + u'/' + otherKey + QLatin1String(" after ") + names +
                        QLatin1String(" file ") + shown(after));

    // Line by line, the new file is the earlier one with one line replaced
    // or new lines inserted in one place (and a line end given to the line
    // before them, when it had none), or the earlier one itself when the key
    // held that value already.
    const QList<QByteArray> before = linesOf(earlier);
    const QList<QByteArray> now = linesOf(after);
    qsizetype head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const qsizetype gone = before.size() - head - tail;
    const qsizetype added = now.size() - head - tail;
    fuzz::Check(after == earlier || (gone <= 1 && added >= 1 && added <= 3),
                "every other line is kept",
                QStringLiteral("%1 lines gone, %2 added; ").arg(gone).arg(added) + shown(earlier) +
                    QLatin1String(" -> ") + shown(after));
    if (gone == 1 && added > 1)
        fuzz::Check(now[head].startsWith(before[head]), "a line only gains its line end",
                    shown(before[head]) + QLatin1String(" -> ") + shown(now[head]));
    return 0;
}
