#include "Collection.h"

#include "VisibleText.h"
#include "modLogText.h"
#include "modStringTrim.h"

#include <QUrl>

#include <algorithm>

namespace {

// Removes leading and trailing spaces (code 32 only; tabs and line breaks stay).
QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// The FileName drop's cleaning: lenient, each space an underscore, the
// forbidden characters removed.
QString cleanAsName(const QString &text)
{
    return CleanFileName(text, false, true, QStringLiteral("_"), QString());
}

// A name taken from a source as a log line is cleaned: without control
// characters, line breaks and format characters, and composed; everything
// else stays. The stored file and its log entry keep one name.
QString cleanedLikeLogLine(const QString &name)
{
    return LogLineText(name);
}

// The last count characters of text, a surrogate pair counting as one.
QString lastCharacters(const QString &text, int count)
{
    qsizetype from = text.size();
    for (int n = 0; n < count && from > 0; ++n) {
        --from;
        if (from > 0 && text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
            --from;
    }
    return text.mid(from);
}

// The last four characters of a source, as an item name takes them: counted
// as the source shows, without its format characters and composed; then
// control characters and separators are cleaned as a dropped name's forbidden
// characters are, so that the name stays one path component.
QString takenSuffix(const QString &source)
{
    const QString suffix = cleanedLikeLogLine(lastCharacters(VisibleText(source), 4));
    QString result;
    result.reserve(suffix.size());
    for (const QChar ch : suffix)
        result += ch == u'/' || ch == u'\\' ? cleanAsName(QString(ch)) : QString(ch);
    return result;
}

// A cleaned name made only of full stops would make hidden items ("..zip",
// "._about.txt"): it counts as no name.
QString usableBaseName(const QString &cleaned)
{
    return std::all_of(cleaned.cbegin(), cleaned.cend(), [](QChar ch) { return ch == u'.'; })
               ? QString()
               : cleaned;
}

} // namespace

bool Collection::*Collection::flagOf(CollectionItem item)
{
    switch (item) {
    case CollectionItem::Text:
        return &Collection::m_textDone;
    case CollectionItem::Image:
        return &Collection::m_imageDone;
    case CollectionItem::Zip:
        break;
    }
    return &Collection::m_zipDone;
}

bool Collection::done(CollectionItem item) const
{
    return this->*flagOf(item);
}

LogEntry Collection::takeName(const QString &droppedText)
{
    m_baseName = usableBaseName(cleanAsName(trimSpaces(droppedText)));
    // A new name does not reset the flags: items of the earlier name count
    // towards the end of this collection.
    m_nameSet = true;
    return NameLogEntry(m_baseName);
}

QString Collection::textItemName() const
{
    return m_baseName + QStringLiteral("_about.txt");
}

QString Collection::pictureBytesItemName(const QString &suffix) const
{
    // Without a name the bytes get a visible name of their own rather than a
    // bare suffix, which would make a hidden file.
    return (m_baseName.isEmpty() ? QStringLiteral("picture") : m_baseName) + u'.' + suffix;
}

QString Collection::imageItemName(const QString &source) const
{
    // Without a name the source is all there is to name the file by, and only
    // its last segment keeps the file inside the destination folder.
    return m_baseName.isEmpty() ? lastSegment(source) : m_baseName + takenSuffix(source);
}

QString Collection::zipItemName(const QString &source) const
{
    return m_baseName.isEmpty() ? lastSegment(source) : m_baseName + QStringLiteral(".zip");
}

QString Collection::endItem(CollectionItem item, const QString &itemName, bool ok, bool *resetNow)
{
    this->*flagOf(item) = true;
    const bool completed = complete();
    if (completed)
        reset();
    if (resetNow)
        *resetNow = completed;
    return ItemLogText(itemName, ok);
}

void Collection::reset()
{
    m_baseName.clear();
    m_nameSet = false;
    m_textDone = false;
    m_imageDone = false;
    m_zipDone = false;
}

QString Collection::itemPath(const QString &folder, const QString &itemName)
{
    const bool one = !itemName.isEmpty() && itemName != QLatin1String(".") &&
                     itemName != QLatin1String("..") && !itemName.contains(u'/') &&
                     !itemName.contains(u'\\') && !itemName.contains(QChar(0));
    return one ? folder + u'/' + itemName : QString();
}

QString Collection::lastSegment(const QString &source)
{
    const auto tail = [](const QString &path) {
        const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        return cleanedLikeLogLine(path.mid(cut + 1));
    };
    const auto usable = [](const QString &name) {
        return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
    };
    const QUrl url(source);
    // One letter before a colon is a drive, not a scheme.
    if (url.isValid() && url.scheme().size() > 1) {
        const QString segment = usable(tail(url.path(QUrl::FullyDecoded)));
        return segment.isEmpty() ? usable(tail(url.host())) : segment;
    }
    return usable(tail(source));
}
