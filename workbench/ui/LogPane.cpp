#include "LogPane.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The system's fixed-pitch font, small and bold, or, where that resolves to a
// font that is not fixed-pitch after all (some monospaced fonts declare no
// spacing, and then count as proportional), the first installed fixed-pitch
// family. Asked in the face the pane uses, so that no other face of the
// family is loaded only to be asked.
QFont smallBoldFixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(8);
    font.setBold(true);
    if (QFontInfo(font).fixedPitch())
        return font;
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
            font.setFamily(family);
            break;
        }
    }
    return font;
}

} // namespace

void LogPane::PrepareFont()
{
    // Filling the font database is most of the cost of the first font looked
    // up; the database is safe to use from any thread.
    QFontDatabase::families();
    QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

LogPane::LogPane(QWidget *window) : m_window(window) {}

void LogPane::makeView()
{
    if (m_view)
        return;
    m_view = new LogView(m_window);
    m_view->setObjectName(QStringLiteral("Text2"));
    m_view->setAccessibleName(QStringLiteral("Log"));
    m_view->setReadOnly(true);
    // Nothing is ever undone in a read-only log: keeping every append's undo
    // step would cost memory with every entry.
    m_view->setUndoRedoEnabled(false);
    // Read-only, but the caret moves and selects with the keys as in any
    // text, so that the log can be read line by line.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A cleaned name has no blanks: wrapping one long name would cost time
    // that grows with the square of its length. Unwrapped, a long line needs
    // the horizontal bar; kept on, it never changes the pane's height, so the
    // first long line is not laid out and painted a second time.
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setFrameShape(QFrame::NoFrame);
    // A small bold fixed-pitch font stands in for the "Terminal" bitmap font.
    QFont logFont = smallBoldFixedPitchFont();
    logFont.setStyleHint(QFont::TypeWriter);
    logFont.setFixedPitch(true);
    // The log's plain text needs no ligatures; without shaping a long line is
    // laid out in a fraction of the time.
    logFont.setStyleStrategy(QFont::PreferNoShaping);
    m_view->setFont(logFont);
    showWholeText();
    // A window already on the screen shows no child made after it unasked.
    m_view->show();
}

void LogPane::append(const QString &text)
{
    const qsizetype start = m_text.size();
    m_text.append(text);
    if (!m_view)
        return;
    // Only the new text goes to the view. The caret of someone reading the
    // log stays where it is; otherwise the view follows the end.
    const bool follow = !m_view->hasFocus() || m_view->textCursor().atEnd();
    QTextDocument *document = m_view->document();
    const int lastBlock = document->blockCount() - 1;
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(inViewLines(m_lines.shown(QStringView(m_text).mid(start))));
    // The lines of a block that is full are laid out again only once it is
    // shown, as any block that the view leaves is.
    for (QTextBlock block = document->findBlockByNumber(lastBlock);
         block.isValid() && block != document->lastBlock(); block = block.next())
        block.clearLayout();
    if (follow) {
        m_view->moveCursor(QTextCursor::End);
        m_view->ensureCursorVisible();
    }
}

void LogPane::replace(const QString &text)
{
    m_text = text;
    if (m_view)
        showWholeText();
}

void LogPane::showWholeText()
{
    m_lines = LogPaneLines();
    m_linesInLastBlock = 0;
    m_view->setPlainText(inViewLines(m_lines.shown(m_text)));
}

QString LogPane::inViewLines(QStringView shown)
{
    QString lines;
    lines.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown[i];
        if (c != u'\r' && c != u'\n' && c != QChar::ParagraphSeparator &&
            c != QChar::LineSeparator) {
            lines += c;
            continue;
        }
        if (c == u'\r' && i + 1 < shown.size() && shown[i + 1] == u'\n')
            ++i;
        if (++m_linesInLastBlock < LogView::LinesPerBlock) {
            lines += QChar(QChar::LineSeparator);
        } else {
            lines += QChar(QChar::ParagraphSeparator);
            m_linesInLastBlock = 0;
        }
    }
    return lines;
}
