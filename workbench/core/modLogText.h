#pragma once

// The texts of the log: its header and entries, what may stand inside one of
// its lines, and what the log pane shows of a very long line. The entries are
// what the log pane appends as they stand: an entry begins with its own
// CR LF, and an item entry ends without one.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

// A log entry as the texts it is made of, in order; a long part stays shared
// with where it came from instead of being copied into one string.
struct LogEntry
{
    QStringList parts;
    // The whole entry as one text.
    QString text() const { return parts.join(QString()); }
};

// The log's header, which replaces the whole log at start-up: the date as
// "dd-MMM-yyyy" in the system's language, CR LF, "Dest.path=", the
// destination, CR LF.
QString HeaderLogText(const QDate &date, const QString &destination);
// What the Destination command appends: "Dest.path: ", the destination,
// CR LF. After an entry it continues that entry's last line.
QString DestinationLogText(const QString &destination);
// The entry of a collection's name: CR LF and the name in angle brackets, as
// its parts, so that a very long name is not copied on its way into the log.
LogEntry NameLogEntry(const QString &name);
// The entry of an item that ended: CR LF, a space, the item's name, CR LF and
// "> Succes!" or ">>>> Failure!".
QString ItemLogText(const QString &itemName, bool ok);

// text as it may stand inside one log line: every character of the Unicode
// categories Cc (the C0 controls, DEL and the C1 controls), Zl and Zp removed,
// as each of them breaks a line (or, shown raw, forges one); then made as it
// shows (VisibleText: the format characters removed, which would make the
// line read as something else, and composed to NFC). Everything else stays.
// Returns text itself, not a copy, when there is nothing to change.
QString LogLineText(const QString &text);

// What the log pane shows of the log, appended piece by piece: each line up
// to ShownLineLength characters; a longer line is cut there and the cut is
// marked by "…". The log text itself keeps every line whole. A line ends at a
// CR or an LF. Laying out one line of millions of characters costs seconds
// and far more memory than its text; no one reads that much of a line.
class LogPaneLines
{
public:
    static constexpr qsizetype ShownLineLength = 100000;

    // The part of appended that the pane shows, after everything appended
    // before it. Returns appended unchanged when no line is cut.
    QString shown(QStringView appended);

private:
    qsizetype lineLength = 0; // of the log's last line so far
};
