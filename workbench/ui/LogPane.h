#pragma once

#include "modLogText.h"

#include <QPlainTextEdit>
#include <QString>

class QWidget;

// The log pane's view: a read-only plain text view whose document keeps many
// lines in each block, the lines after the first following a line separator,
// as a block costs the document far more than a line does. Screen readers
// read it as the text it shows, each line break a line feed.
class LogView : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogView)

public:
    // Lines in each block of the document, but for the last.
    static constexpr int LinesPerBlock = 256;

    explicit LogView(QWidget *parent) : QPlainTextEdit(parent) {}
    ~LogView() override = default;
};

// The log pane, Text2: the log's text with its exact characters (CR LF line
// breaks), and the read-only view in the window that shows it, whose caret
// the keys move and select with as in any text. Appending stays cheap
// however long the log grows; a very long line is shown cut (see
// LogPaneLines), while the text keeps it whole. The view may come after the
// text: what was logged before it is shown once it is there.
class LogPane
{
public:
    // A pane for window, without its view yet.
    explicit LogPane(QWidget *window);

    // Creates the view as a child of the window, unplaced, in a small bold
    // fixed-pitch font, showing the text so far. Nothing once it is there.
    void makeView();

    // Does the font set-up that the pane's font needs, on any thread, so that
    // a pane made later waits for less. Optional; needs the application object.
    static void PrepareFont();

    // nullptr before makeView().
    QPlainTextEdit *view() const { return m_view; }
    const QString &text() const { return m_text; }
    // Appends text at the very end, and shows it.
    void append(const QString &text);
    // Replaces the whole log by text.
    void replace(const QString &text);

private:
    // The view shows all of the text, from the start.
    void showWholeText();
    // shown as the view's document holds it: each line break (CR LF, or a
    // lone CR or LF) a line separator, and every LinesPerBlock-th one the end
    // of a block.
    QString inViewLines(QStringView shown);

    QWidget *m_window;
    QPlainTextEdit *m_view = nullptr; // owned by the window
    QString m_text;
    LogPaneLines m_lines; // what the view shows of m_text
    int m_linesInLastBlock = 0;
};
