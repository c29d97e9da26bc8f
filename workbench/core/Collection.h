#pragma once

#include "modLogText.h"

#include <QString>

// The three items a collection gathers under its name.
enum class CollectionItem
{
    Text,
    Image,
    Zip,
};

// One submission as it is gathered: the name the FileName drop gave, whether
// a name was given and whether each item has ended, the names the items are
// stored under, and the log entries each step adds. It holds no window; the
// window shows what it says.
//
// The log texts it returns are what the log pane appends as they stand: an
// entry begins with its own CR LF, and an item entry ends without one.
class Collection
{
public:
    // The collection's name: empty before a name was dropped, after a reset,
    // and when the dropped text cleaned to nothing usable.
    const QString &baseName() const { return m_baseName; }
    bool nameSet() const { return m_nameSet; }
    bool textDone() const { return m_textDone; }
    bool imageDone() const { return m_imageDone; }
    bool zipDone() const { return m_zipDone; }
    bool done(CollectionItem item) const;
    // Whether a name was given and all three items have ended.
    bool complete() const { return m_nameSet && m_textDone && m_imageDone && m_zipDone; }

    // Takes a dropped text as the collection's name: leading and trailing
    // spaces trimmed, cleaned as a file name (each space an underscore), and
    // no name at all when only full stops are left. The item flags stay as
    // they are. Returns the log entry: NameLogEntry of the name.
    LogEntry takeName(const QString &droppedText);

    // The item names, each one path component or empty (which itemPath
    // refuses). Text: the name and "_about.txt". Picture bytes: the name (or
    // "picture" without one), a full stop and suffix. Image from a source:
    // the name and the last four characters the source shows (format
    // characters are not counted), or without a name the source's last
    // segment. Zip: the name and ".zip", or without a name the source's last
    // segment.
    QString textItemName() const;
    QString pictureBytesItemName(const QString &suffix) const;
    QString imageItemName(const QString &source) const;
    QString zipItemName(const QString &source) const;

    // Records that item ended, stored or not. Returns its log entry
    // (ItemLogText). When that completes the collection it is reset, and
    // resetNow (if given) is set.
    QString endItem(CollectionItem item, const QString &itemName, bool ok,
                    bool *resetNow = nullptr);

    // Ends the collection: no name, no flag set.
    void reset();

    // The full path of the item named itemName in folder, or empty (which
    // every writer refuses) when the name is not exactly one path component:
    // empty, ".", "..", or holding a separator or a NUL.
    static QString itemPath(const QString &folder, const QString &itemName);

    // The last segment of a path or an address, decoded and safe as a file
    // name inside one folder: it holds no separator, no control character and
    // no format character (so it shows as what it is), is composed (NFC), and
    // is never "." or "..". For an address whose path ends in a separator it
    // is the host. Empty when nothing is left.
    static QString lastSegment(const QString &source);

private:
    static bool Collection::*flagOf(CollectionItem item);

    QString m_baseName;
    bool m_nameSet = false;
    bool m_textDone = false;
    bool m_imageDone = false;
    bool m_zipDone = false;
};
