#pragma once

// The texts of the log: what may stand inside one of its lines, and what the
// log pane shows of a very long line.

#include <QString>
#include <QStringView>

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
