#include "modIniFile.h"

#include "atomicfile.h"
#include "libraryfolders.h"
#include "modulefile.h"
#include "regularfile.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>

#include <SimpleIni.h>

#include <algorithm>
#include <limits>

namespace {

const QString noValue = QStringLiteral("<no value>");
constexpr qsizetype maxValueLength = 255;
const QByteArray crlf = QByteArrayLiteral("\r\n");
const QByteArray utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// The first maxValueLength characters, never half of a surrogate pair.
QString clipped(const QString &value)
{
    if (value.size() <= maxValueLength)
        return value;
    qsizetype length = maxValueLength;
    if (value.at(length - 1).isHighSurrogate())
        --length;
    return value.left(length);
}

// The writer below keeps its own view of the file's lines, which must agree
// with the reader's (SimpleIni's) on what is a section header and what a key,
// or a write would land where no read finds it. The rules they share: a line
// ends at a line feed, a carriage return (with or without a line feed
// after it) or a NUL; a UTF-8 byte-order mark at the start is no part of the
// first line; blanks are spaces and tabs; names are compared byte by byte,
// ASCII letters without regard to case.

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray withoutBlanks(QByteArray text)
{
    qsizetype from = 0;
    while (from < text.size() && isBlank(text.at(from)))
        ++from;
    qsizetype to = text.size();
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (lower(a.at(i)) != lower(b.at(i)))
            return false;
    return true;
}

// One line of an INI file as the reader sees it, its bytes kept as they are.
struct IniLine
{
    enum class Kind
    {
        Section,     // "[name]"
        Key,         // "name=value"
        OpenBracket, // "[" alone: the reader takes the next line that is not
                     // blank as the section's name, up to its "]"
        Unclosed,    // "[name" without "]": the reader files the keys after it,
                     // up to the next section, under a name no one can ask for
        Other,       // comments, blank lines, anything else
    };

    QByteArray bytes; // with its line end, if it has one
    Kind kind = Kind::Other;
    QByteArray name;   // the section's or the key's name, without surrounding blanks
    bool mark = false; // the byte-order mark, a line of its own here

    bool blank() const { return !mark && withoutBlanks(text()).isEmpty(); }
    bool endsLine() const { return mark || text().size() < bytes.size(); }
    QByteArray text() const // without the line end
    {
        qsizetype end = bytes.size();
        while (end > 0 &&
               (bytes.at(end - 1) == '\n' || bytes.at(end - 1) == '\r' || bytes.at(end - 1) == 0))
            --end;
        return bytes.left(end);
    }
};

// How the reader sees line, given whether the line before it left a "[" open.
IniLine classify(const QByteArray &bytes, bool afterOpenBracket)
{
    IniLine line{bytes, IniLine::Kind::Other, {}};
    const QByteArray text = withoutBlanks(line.text());
    if (afterOpenBracket || text.startsWith('[')) {
        const QByteArray rest = afterOpenBracket ? text : withoutBlanks(text.mid(1));
        const qsizetype close = rest.indexOf(']');
        if (rest.isEmpty()) {
            if (!afterOpenBracket)
                line.kind = IniLine::Kind::OpenBracket;
        } else if (close >= 0) {
            line.kind = IniLine::Kind::Section;
            line.name = withoutBlanks(rest.left(close));
        } else {
            line.kind = IniLine::Kind::Unclosed;
        }
    } else if (!text.startsWith(';') && !text.startsWith('#')) {
        const qsizetype equals = text.indexOf('=');
        if (equals > 0) {
            line.kind = IniLine::Kind::Key;
            line.name = withoutBlanks(text.left(equals));
        }
    }
    return line;
}

QList<IniLine> splitLines(QByteArray bytes)
{
    QList<IniLine> lines;
    if (bytes.startsWith(utf8Mark)) {
        lines.append(IniLine{utf8Mark, IniLine::Kind::Other, {}, true});
        bytes.remove(0, utf8Mark.size());
    }
    bool openBracket = false;
    qsizetype start = 0;
    const auto take = [&](qsizetype end) {
        IniLine line = classify(bytes.mid(start, end - start), openBracket);
        if (line.kind == IniLine::Kind::OpenBracket)
            openBracket = true;
        else if (!line.blank())
            openBracket = false;
        lines.append(line);
        start = end;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' && i + 1 < bytes.size() && (bytes.at(i + 1) == '\n' || bytes.at(i + 1) == 0))
            ++i;
        else if (c != '\r' && c != '\n' && c != 0)
            continue;
        take(i + 1);
    }
    if (start < bytes.size())
        take(bytes.size());
    return lines;
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

bool holdsLineBreakOrNul(const QString &text)
{
    return holdsLineBreak(text) || text.contains(QChar(0));
}

bool hasSurroundingBlanks(const QString &text)
{
    return !text.isEmpty() && (isBlank(text.front().toLatin1()) || isBlank(text.back().toLatin1()));
}

// A name the reader would find again under the same spelling.
bool usableName(const QString &name)
{
    return !name.isEmpty() && !holdsLineBreakOrNul(name) && !hasSurroundingBlanks(name);
}

// A value with line breaks is stored between these, with its backslashes,
// CRs and LFs written as escapes.
const QByteArray encodedStart = QByteArrayLiteral("\"\"");
const QByteArray encodedEnd = QByteArrayLiteral("\\\"");

QByteArray encoded(const QByteArray &bytes)
{
    QByteArray text = encodedStart;
    for (const char c : bytes) {
        if (c == '\\')
            text += "\\\\";
        else if (c == '\r')
            text += "\\r";
        else if (c == '\n')
            text += "\\n";
        else
            text += c;
    }
    return text + encodedEnd;
}

// The value that raw (a value as it stands in the file, without blanks
// around it) was encoded from; null when raw is no encoded value. Only a
// text that decodes without a fault to a value with a line break counts, so
// a value that an earlier writer stored reads as it always did.
QByteArray decoded(const QByteArray &raw)
{
    if (raw.size() < encodedStart.size() + encodedEnd.size() || !raw.startsWith(encodedStart) ||
        !raw.endsWith(encodedEnd))
        return {};
    const QByteArray text =
        raw.mid(encodedStart.size(), raw.size() - encodedStart.size() - encodedEnd.size());
    QByteArray value;
    value.reserve(text.size());
    bool lineBreak = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != '\\') {
            value += text.at(i);
            continue;
        }
        if (++i == text.size())
            return {};
        switch (text.at(i)) {
        case '\\':
            value += '\\';
            break;
        case 'r':
            value += '\r';
            lineBreak = true;
            break;
        case 'n':
            value += '\n';
            lineBreak = true;
            break;
        default:
            return {};
        }
    }
    return lineBreak ? value : QByteArray();
}

// The value as it goes into the file. The reader drops blanks around a value
// and one pair of quotes around it, so a value with either is quoted; one
// with line breaks is encoded.
QByteArray stored(const QString &value)
{
    const QByteArray bytes = value.toLocal8Bit();
    if (holdsLineBreak(value))
        return encoded(bytes);
    const bool quoted = bytes.size() >= 2 && bytes.startsWith('"') && bytes.endsWith('"');
    if (hasSurroundingBlanks(value) || quoted)
        return '"' + bytes + '"';
    return bytes;
}

// The value that raw, as it stands in the file after the "=" and without
// blanks around it, reads as.
QByteArray readBack(const QByteArray &raw)
{
    const QByteArray value = decoded(raw);
    if (!value.isNull())
        return value;
    if (raw.size() >= 2 && raw.startsWith('"') && raw.endsWith('"'))
        return raw.mid(1, raw.size() - 2);
    return raw;
}

QByteArray joined(const QList<IniLine> &lines)
{
    QByteArray text;
    for (const IniLine &line : lines)
        text += line.bytes;
    return text;
}

// The whole new text of the file: the earlier text with value stored under
// key in section, everything else as it was.
QByteArray withValue(const QByteArray &earlier, const QString &section, const QString &key,
                     const QString &value)
{
    QList<IniLine> lines = splitLines(earlier);
    const QByteArray sectionName = section.toLocal8Bit();
    const QByteArray keyName = key.toLocal8Bit();
    const auto keyLine = [&](const QByteArray &name) { return name + '=' + stored(value) + crlf; };
    // Puts a new line after line at (-1: at the start); a line without a
    // line end gets one first.
    const auto insertAfter = [&](qsizetype at, const QByteArray &bytes) {
        if (at >= 0 && !lines[at].endsLine())
            lines[at].bytes += crlf;
        lines.insert(at + 1, classify(bytes, false));
    };
    // A "[" left open at the end would take the next line as its name, so
    // new lines go before it.
    qsizetype end = lines.size();
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].kind == IniLine::Kind::OpenBracket) {
            end = i;
            break;
        }
        if (!lines[i].blank())
            break;
    }

    const auto header =
        std::find_if(lines.cbegin(), lines.cbegin() + end, [&](const IniLine &line) {
            return line.kind == IniLine::Kind::Section && sameName(line.name, sectionName);
        });
    if (header == lines.cbegin() + end) {
        insertAfter(end - 1, '[' + sectionName + ']' + crlf);
        insertAfter(end, keyLine(keyName));
    } else {
        const qsizetype first = header - lines.cbegin() + 1;
        qsizetype lastContent = first - 1;
        for (qsizetype i = first; i < end; ++i) {
            IniLine &line = lines[i];
            if (line.kind == IniLine::Kind::Section || line.kind == IniLine::Kind::OpenBracket ||
                line.kind == IniLine::Kind::Unclosed)
                break;
            if (line.kind == IniLine::Kind::Key && sameName(line.name, keyName)) {
                // The key keeps its spelling in the file.
                line = classify(keyLine(line.name), false);
                return joined(lines);
            }
            if (!line.blank())
                lastContent = i;
        }
        insertAfter(lastContent, keyLine(keyName));
    }
    return joined(lines);
}

} // namespace

QString ReadIniValue(const QString &section, const QString &key, const QString &fileName)
{
    try {
        if (!usableName(section) || !usableName(key))
            return noValue;
        vbase::Result<QByteArray> file = vbase::ReadRegularFile(fileName);
        if (!file)
            return noValue;
        QByteArray &bytes = *file;
        // SimpleIni reads a NUL as the end of the text; here it ends a line.
        bytes.replace('\0', '\n');
        // Multi-key mode keeps every duplicate in file order, so the first one
        // is found, as the classic profile reader finds it. Quotes are taken
        // off here, where an encoded value is told from a quoted one.
        CSimpleIniA ini(false, true, false);
        ini.SetQuotes(false);
        if (ini.LoadData(bytes.constData(), std::size_t(bytes.size())) < 0)
            return noValue;
        const char *value =
            ini.GetValue(section.toLocal8Bit().constData(), key.toLocal8Bit().constData(), nullptr);
        if (!value)
            return noValue;
        return clipped(QString::fromLocal8Bit(readBack(QByteArray(value))));
    } catch (...) {
        return QString();
    }
}

bool WriteIniValue(const QString &section, const QString &key, const QString &value,
                   const QString &fileName)
{
    return WriteIniValues({{section, key, value}}, fileName);
}

bool WriteIniValues(const QList<IniSetting> &settings, const QString &fileName)
{
    try {
        for (const IniSetting &setting : settings) {
            const QString &section = setting.section;
            const QString &key = setting.key;
            if (!usableName(section) || !usableName(key) || setting.value.contains(QChar(0)) ||
                section.contains(u']') || key.contains(u'=') || key.startsWith(u';') ||
                key.startsWith(u'#') || key.startsWith(u'['))
                return false;
        }
        // A file that is there but cannot be read is left alone rather than
        // replaced by one that lacks its other keys; so is anything that is no
        // regular file, which is never read (a FIFO would block).
        vbase::Result<QByteArray> earlier = vbase::ReadRegularFile(fileName);
        if (earlier.error().kind == vbase::ErrorKind::Refused)
            return false;
        QByteArray text = std::move(*earlier);
        for (const IniSetting &setting : settings)
            text = withValue(text, setting.section, setting.key, setting.value);
        // The settings file is the user's own; a link under its name (kept by
        // a dotfile manager) is followed and stays a link.
        return vbase::SaveFileAtomically(fileName, text, vbase::LinkAtTarget::Follow).ok();
    } catch (...) {
        return false;
    }
}

QString IniFilePathFor(const QString &exeFilePath)
{
    if (!vbase::IsAbsoluteFilePath(exeFilePath))
        return {};
    const QFileInfo exe(exeFilePath);
    return exe.path() + u'/' + exe.completeBaseName() + QStringLiteral(".ini");
}

QString IniFilePath()
{
    return IniFilePathFor(vbase::ExecutableFile());
}

double LeadingNumber(const QString &text)
{
    qsizetype end = 0;
    if (end < text.size() && text.at(end) == u'-')
        ++end;
    const auto digits = [&] {
        const qsizetype from = end;
        while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
            ++end;
        return end - from;
    };
    qsizetype count = digits();
    const qsizetype integerEnd = end;
    if (end < text.size() && text.at(end) == u'.') {
        ++end;
        const qsizetype fraction = digits();
        if (fraction == 0)
            end = integerEnd;
        count += fraction;
    }
    if (count == 0)
        return 0;
    bool ok = false;
    const double number = text.left(end).toDouble(&ok);
    return ok ? number : 0;
}
