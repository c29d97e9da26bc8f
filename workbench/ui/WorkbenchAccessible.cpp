/*
 * Tells assistive technology how to present the workbench's own widgets and supplies the spoken
 * words for the drop icon's states. Once installed, the factory matches a widget's class name and
 * returns an interface with a fitting role: a pressable button for the arrow, a readable text for
 * the log, plain roles for the rest. The log's interface keeps no text of its own; each request
 * goes to the live view and its document, with offsets first brought into range. Requests by
 * character, word, sentence or line all rest on one boundary search. The state words come from a
 * table, separate from the interfaces.
 */
#include "WorkbenchAccessible.h"

#include "ExpandArrow.h"
#include "LogPane.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <array>

namespace {

// The arrow as a push button whose one action, press, does what a click does.
class ExpandArrowAccessible : public QAccessibleWidget
{
public:
    explicit ExpandArrowAccessible(ExpandArrow *arrow)
        : QAccessibleWidget(arrow, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // Once the call has returned, so that the screen reader is not kept
    // waiting; an arrow gone by then is pressed no more.
    void doAction(const QString &actionName) override
    {
        // Other action names are ignored here, including those the base class would handle, since
        // press is the one action offered.
        if (actionName != pressAction())
            return;
        // The queued call may run after the widget is destroyed; the QPointer then reads as null
        // instead of dangling.
        QPointer<ExpandArrow> arrow = static_cast<ExpandArrow *>(widget());
        QMetaObject::invokeMethod(
            arrow,
            [arrow] {
                // Enabled is tested when the queued call runs, because the arrow may have been
                // disabled since the action was asked for.
                if (arrow && arrow->isEnabled())
                    arrow->press();
            },
            Qt::QueuedConnection);
    }
};

// The log's view, read as the text it shows: a line separator that its
// document keeps between two lines of a block is a line feed to the reader,
// as the end of a block is.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LogViewAccessible(LogView *view) : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the text interface lies at another address than
        // this object, and the caller takes the void pointer for exactly that interface.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        // Read on each query, so the reader hears the view's present mode even if it changes after
        // this interface was made.
        if (view()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        // The value is the whole log; the other kinds, such as name and description, stay with the
        // base class.
        if (kind == QAccessible::Value)
            return view()->toPlainText();
        return QAccessibleWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        // A cursor of its own on the document selects the range, so the user's caret and selection
        // stay untouched. The two offsets may come in either order, since a selection runs from
        // anchor to position both ways.
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(startOffset));
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        return readable(cursor.selectedText());
    }

    // QTextDocument also counts the separator that ends its last block, so an empty log reports 1
    // there and 0 here. The result is also the highest valid offset, the place after the last
    // character.
    int characterCount() const override { return view()->document()->characterCount() - 1; }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                             int *endOffset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(offset));
        std::pair<int, int> found = bounds(cursor, type);
        // One position before the current unit's start lies in what precedes it; the second search
        // then finds that unit's own limits.
        if (found.first > 0)
            cursor.setPosition(found.first - 1);
        found = bounds(cursor, type);
        *startOffset = found.first;
        *endOffset = found.second;
        return text(found.first, found.second);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                            int *endOffset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(offset));
        std::pair<int, int> found = bounds(cursor, type);
        cursor.setPosition(found.second);
        found = bounds(cursor, type);
        *startOffset = found.first;
        *endOffset = found.second;
        return text(found.first, found.second);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(offset));
        const std::pair<int, int> found = bounds(cursor, type);
        *startOffset = found.first;
        *endOffset = found.second;
        return text(found.first, found.second);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QTextCursor cursor = view()->textCursor();
        // The view has at most one selection, number 0. Any other number, or no selection, yields
        // the empty range 0 to 0.
        if (selectionIndex != 0 || !cursor.hasSelection()) {
            *startOffset = *endOffset = 0;
            return;
        }
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        // A text cursor holds a single selection, so adding one replaces whatever was selected.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        // textCursor() hands out a copy, so the change shows only once it is set back. Clearing
        // leaves the caret where it was.
        QTextCursor cursor = view()->textCursor();
        cursor.clearSelection();
        view()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = view()->textCursor();
        // The anchor goes to startOffset and the caret to endOffset, so an end before the start
        // gives a backward selection with the caret at its front.
        cursor.setPosition(bounded(startOffset));
        cursor.setPosition(bounded(endOffset), QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = view()->textCursor();
        // Moving without KeepAnchor takes the anchor along, so this also drops any selection.
        cursor.setPosition(bounded(position));
        view()->setTextCursor(cursor);
    }

    // On the screen: the caret's place there, as wide as the character.
    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(view()->document());
        cursor.setPosition(bounded(offset));
        QRect rect = view()->cursorRect(cursor);
        // The width reaches to just before the next caret place: with carets at 30 and 38 the
        // right edge is 37, 8 pixels wide. At a block's end the next place belongs to another
        // block, so the caret's own width stays. After a line separator the next caret may lie
        // further left; the max keeps the right edge from passing the left one.
        if (cursor.movePosition(QTextCursor::NextCharacter) &&
            cursor.block() == view()->document()->findBlock(bounded(offset)))
            rect.setRight(std::max(rect.left(), view()->cursorRect(cursor).left() - 1));
        // cursorRect() answers in viewport coordinates, so the move to screen coordinates comes
        // last, after the width has been worked out.
        rect.moveTopLeft(view()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inView = view()->viewport()->mapFromGlobal(point);
        // Without this test cursorForPosition() would still give a nearest place for a point
        // outside the text area.
        if (!view()->viewport()->rect().contains(inView))
            return -1;
        return view()->cursorForPosition(inView).position();
    }
    // Scrolls the lines from startIndex to endIndex into the view, as far as
    // they fit, without moving the caret.
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        QScrollBar *bar = view()->verticalScrollBar();
        const int first = lineOf(bounded(startIndex));
        const int last = lineOf(bounded(endIndex));
        if (first < bar->value())
            bar->setValue(first);
        else if (last >= bar->value() + bar->pageStep())
            bar->setValue(std::min(first, last - bar->pageStep() + 1));
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // The text is reported as a single run without attributes, whatever the offset.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // The cast holds because the constructor accepts nothing but a LogView.
    LogView *view() const { return static_cast<LogView *>(widget()); }

    // Offsets come from outside and may be negative or past the end, for example after the log
    // became shorter: in a log of 10 characters, 25 becomes 10 and -1 becomes 0.
    int bounded(int offset) const { return std::clamp(offset, 0, characterCount()); }

    static QString readable(QString text)
    {
        // Each separator is replaced by exactly one character, so offsets into the result still
        // match document positions.
        return text.replace(QChar(QChar::LineSeparator), u'\n')
            .replace(QChar(QChar::ParagraphSeparator), u'\n');
    }

    // The line of the document offset lies on, counted from 0.
    int lineOf(int offset) const
    {
        const QTextBlock block = view()->document()->findBlock(offset);
        const QString text = block.text();
        return block.firstLineNumber() +
               int(QStringView(text).left(offset - block.position()).count(QChar::LineSeparator));
    }

    // Where what type bounds around the cursor's place starts and ends, as a
    // plain text view that holds each line in a block of its own finds it: a
    // paragraph is a line, and a sentence ends with its line.
    std::pair<int, int> bounds(QTextCursor cursor, QAccessible::TextBoundaryType type) const
    {
        std::pair<int, int> found;
        switch (type) {
        case QAccessible::CharBoundary:
            found.first = cursor.position();
            // At the document's end the cursor cannot move, which leaves an empty range.
            cursor.movePosition(QTextCursor::NextCharacter);
            found.second = cursor.position();
            break;
        case QAccessible::WordBoundary: {
            // Found in a document of the line alone, so that a word ends with
            // its line as it does with a block.
            const std::pair<int, int> line = bounds(cursor, QAccessible::LineBoundary);
            // Positions in this temporary document count from the line's start and are shifted
            // back afterwards. For the line "copy done ok" starting at 100, a cursor at 107
            // becomes 7, the word spans 5 to 9, and the result is 105 to 109.
            QTextDocument alone(text(line.first, line.second));
            QTextCursor inLine(&alone);
            inLine.setPosition(cursor.position() - line.first);
            inLine.movePosition(QTextCursor::StartOfWord);
            found.first = line.first + inLine.position();
            inLine.movePosition(QTextCursor::EndOfWord);
            found.second = line.first + inLine.position();
            break;
        }
        case QAccessible::SentenceBoundary:
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            const int at = cursor.position();
            cursor.movePosition(QTextCursor::StartOfLine);
            found.first = cursor.position();
            cursor.movePosition(QTextCursor::EndOfLine);
            found.second = cursor.position();
            if (type != QAccessible::SentenceBoundary)
                break;
            const QString line = text(found.first, found.second);
            QTextBoundaryFinder sentences(QTextBoundaryFinder::Sentence, line);
            sentences.setPosition(std::clamp(at - found.first, 0, int(line.size())));
            const int lineStart = found.first;
            // Inside a sentence, or at the line's end, the start is the boundary before; exactly
            // on another boundary, the sentence starting there is meant. With "Done. Next one."
            // starting at 40 and the cursor at 48, the place 8 steps back to 6 and the next
            // boundary is 15, giving 46 to 55. An empty line has no earlier boundary, and the -1
            // returned is raised to 0.
            if (!sentences.isAtBoundary() || sentences.position() == line.size())
                found.first = lineStart + std::max(0, int(sentences.toPreviousBoundary()));
            else
                found.first = lineStart + int(sentences.position());
            sentences.setPosition(found.first - lineStart);
            const qsizetype next = sentences.toNextBoundary();
            // Without a further boundary the sentence keeps the line's end, still held in
            // found.second from above.
            found.second = next < 0 ? found.second : lineStart + int(next);
            break;
        }
        case QAccessible::NoBoundary:
            found = {0, characterCount()};
            break;
        }
        return found;
    }
};

// Qt asks with the object's class name and then those of its base classes, so a match means the
// object is of that class or derived from it, and the casts below hold. A null result leaves the
// object to other factories and Qt's defaults; Qt takes ownership of an interface returned.
QAccessibleInterface *workbenchFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("DropIcon"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("ExpandArrow"))
        return new ExpandArrowAccessible(static_cast<ExpandArrow *>(widget));
    if (className == QLatin1String("LogView"))
        return new LogViewAccessible(static_cast<LogView *>(widget));
    // This role is what lets the hide, rename and show in announce() reach a screen reader as a
    // new notification.
    if (className == QLatin1String("ScreenReaderNotice"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == QLatin1String("Form1"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

// What DropIconStateWords() appends to the fixed words of a state.
enum class Then
{
    Nothing,
    BaseName, // ": " and the collection's name
    Why,      // ": " and the reason, when there is one
};

struct StateWords
{
    DropIcon::State state;
    const char *words;
    Then then;
};

// Looked up by state, not by position, so the order of rows is free. A new state needs its own row
// here, and the array's size raised with it; without a row its words are empty.
constexpr std::array<StateWords, 6> stateWords{{
    {DropIcon::State::Waiting, "waiting for a drop", Then::Nothing},
    {DropIcon::State::Named, "done", Then::BaseName},
    {DropIcon::State::RefusingUntilNamed, "refuses drops until a name is given", Then::Nothing},
    {DropIcon::State::Busy, "busy: the item is being stored", Then::Nothing},
    {DropIcon::State::Stored, "done", Then::Nothing},
    {DropIcon::State::Failed, "failed", Then::Why},
}};

} // namespace

void InstallWorkbenchAccessibility()
{
    // The static's initialiser runs on the first call only, so calling again does not install the
    // factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(&workbenchFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Takes the first row for the state and appends its detail. Failed with the reason "disk full"
// gives "failed: disk full", and with an empty reason just "failed"; baseName and why are ignored
// by states whose row does not ask for them.
QString DropIconStateWords(DropIcon::State state, const QString &baseName, const QString &why)
{
    for (const StateWords &row : stateWords) {
        if (row.state != state)
            continue;
        QString words = QString::fromLatin1(row.words);
        if (row.then == Then::BaseName)
            words += QStringLiteral(": ") + baseName;
        else if (row.then == Then::Why && !why.isEmpty())
            words += QStringLiteral(": ") + why;
        return words;
    }
    return {};
}
