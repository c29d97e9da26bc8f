// The strip without a mouse and without sight: what assistive technology sees
// of the window, its drop icons, its arrow and its log, the notifications it
// presents by itself, the keyboard focus on the icons and the arrow, reading
// the log with the keys, and pasting the clipboard onto an icon, which is a
// drop in every respect.

#include "DropIcon.h"
#include "Form1.h"
#include "dropfixture.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using droptest::browserData;
using droptest::Drag;
using droptest::MessageBoxWatcher;

// The form's log separates its lines with CR LF, while the accessible text of the pane has a bare
// line feed. Comparisons between the two have to convert first.
const QString crlf = QStringLiteral("\r\n");

// The result can be null, so callers check it before use. Qt keeps ownership of the interface, so
// nobody deletes it here.
QAccessibleInterface *accessibleOf(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// A missing interface yields "(none)", which equals none of the expected wordings, so the
// comparison fails with a readable value instead of a crash on a null pointer.
QString descriptionOf(DropIcon *icon)
{
    QAccessibleInterface *iface = accessibleOf(icon);
    return iface ? iface->text(QAccessible::Description) : QStringLiteral("(none)");
}

// Puts data on the clipboard the way another program's copy does.
void copy(std::unique_ptr<QMimeData> data)
{
    // The clipboard takes ownership of the data, hence release() and not get(). The mode is
    // spelled out because the middle-click test depends on the data lying on the clipboard proper
    // and not in a mouse selection.
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
}

// What a notification said each time it came to show, which is when a
// screen reader presents it.
class NoticeWatcher : public QObject
{
public:
    explicit NoticeWatcher(QWidget *notice) : m_notice(notice) { notice->installEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_notice && event->type() == QEvent::Show) {
            const QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_notice);
            shown << (iface && iface->role() == QAccessible::Notification
                          ? iface->text(QAccessible::Name)
                          : QStringLiteral("(no notification)"));
        }
        return false;
    }

private:
    QWidget *m_notice;
};

// The ways to press the arrow.
enum class ArrowPress
{
    Click,
    Space,
    Return,
    KeypadEnter,
    ScreenReader, // its accessible press action
};

} // namespace

Q_DECLARE_METATYPE(ArrowPress)

class tst_Form1_access : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowAndLog();
    void iconsNamedByCaptions_data();
    void iconsNamedByCaptions();
    void iconStatesInWords_data();
    void iconStatesInWords();
    void busyAndRefusingWhileAnItemRuns_data();
    void busyAndRefusingWhileAnItemRuns();
    void pasteIsADrop_data();
    void pasteIsADrop();
    void pasteWithoutDestinationWarns();
    void focusReachesIcons_data();
    void focusReachesIcons();
    void focusIsShown();
    void middleClickWithoutSelectionDoesNothing();
    void arrowIsAButton_data();
    void arrowIsAButton();
    void endsAreAnnounced_data();
    void endsAreAnnounced();
    void logReadWithTheKeys();
    void longLogReadsAsShown_data();
    void longLogReadsAsShown();

private:
    // Opens the window with destination (empty: none), shown and active.
    void open(const QString &destination);
    // Ctrl+V typed into the window while icon n has the focus.
    void pasteInto(int n);

    // Started once and shared by all rows. Its port is known only after it listens, so the tests
    // build their addresses at run time.
    std::unique_ptr<testhttp::TestHttpServer> m_server;
    // Holds the destination folder, the settings file and source pictures of one row, and takes
    // them along when it is reset.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dest;
    // Created before the form is opened, so that a warning during opening is recorded as well.
    std::unique_ptr<MessageBoxWatcher> m_boxes;
    std::unique_ptr<Form1> m_form;
};

void tst_Form1_access::initTestCase()
{
    // The display name differs from the window title, so the exact comparison in windowAndLog()
    // also shows that it does not end up in the window's accessible name.
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    // Redirects the standard locations to test folders, so that the run leaves the user's own
    // configuration alone.
    QStandardPaths::setTestModeEnabled(true);
    testhttp::bypassProxies();
    m_server = std::make_unique<testhttp::TestHttpServer>();
    QVERIFY(m_server->startListening());
}

void tst_Form1_access::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_dest = m_root->filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(m_dest));
    m_boxes = std::make_unique<MessageBoxWatcher>();
    // The clipboard belongs to the whole process. Without this a row could paste what the row
    // before it had copied.
    QGuiApplication::clipboard()->clear();
}

void tst_Form1_access::cleanup()
{
    // A check that fails midway leaves the test function at once, possibly with a download still
    // running, so the item is cancelled before the form goes. The form is null when a test failed
    // before open().
    if (m_form)
        m_form->CancelItem();
    // The form goes first, while the watcher and the folder with its settings file still exist.
    m_form.reset();
    m_boxes.reset();
    m_root.reset();
}

void tst_Form1_access::open(const QString &destination)
{
    m_form = droptest::openNaming(destination, m_root->filePath(QStringLiteral("Vantrel.ini")));
    QVERIFY(m_form);
    // A widget reports hasFocus() only in the active window, so every focus check and every typed
    // key below depends on this activation.
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void tst_Form1_access::pasteInto(int n)
{
    // The wait matters because the key is then sent to the window and not to the icon. Qt passes
    // it on to whichever widget has the focus, which is the route of a real keystroke, and it
    // would reach another icon if the focus had not moved yet.
    m_form->Image(n)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_form->Image(n)->hasFocus());
    QTest::keyClick(m_form->windowHandle(), Qt::Key_V, Qt::ControlModifier);
}

void tst_Form1_access::windowAndLog()
{
    open(m_dest);
    QAccessibleInterface *window = accessibleOf(m_form.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Vorla-Downloader"));

    auto *pane = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    QAccessibleInterface *log = accessibleOf(pane);
    QVERIFY(log);
    QCOMPARE(log->role(), QAccessible::EditableText);
    QCOMPARE(log->text(QAccessible::Name), QStringLiteral("Log"));
    QVERIFY(log->state().readOnly);
    QAccessibleTextInterface *text = log->textInterface();
    QVERIFY(text);
    // The log's text, its line breaks as the pane keeps them.
    const auto logAsRead = [this] {
        // replace() changes the string in place, so it works on a copy. The text is fetched anew
        // on each call, which lets the same lambda serve before and after the paste.
        return QString(m_form->LogText()).replace(crlf, QStringLiteral("\n"));
    };
    QCOMPARE(text->text(0, text->characterCount()), logAsRead());
    copy(browserData(Drag::SelectedText, QStringLiteral("My Project")));
    pasteInto(1);
    QCOMPARE(m_form->BaseName(), QStringLiteral("My_Project"));
    QVERIFY(m_form->LogText().endsWith(crlf + QStringLiteral("<My_Project>")));
    // The same text interface, obtained before the paste, must deliver the new line too, so a
    // reader that holds on to it stays up to date.
    QCOMPARE(text->text(0, text->characterCount()), logAsRead());
}

void tst_Form1_access::iconsNamedByCaptions_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("name");
    QTest::newRow("Image1") << 1 << "FileName";
    QTest::newRow("Image2") << 2 << "Text";
    QTest::newRow("Image3") << 3 << "Image";
    QTest::newRow("Image4") << 4 << "Zip";
}

void tst_Form1_access::iconsNamedByCaptions()
{
    QFETCH(int, n);
    QFETCH(QString, name);
    open(m_dest);
    QAccessibleInterface *iface = accessibleOf(m_form->Image(n));
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->role(), QAccessible::Graphic);
    QVERIFY(iface->state().focusable);
    // The icons hang directly under the window in the accessible tree, with no container between
    // them.
    QCOMPARE(iface->parent()->object(), m_form.get());
}

void tst_Form1_access::iconStatesInWords_data()
{
    // Steps, each one letter: N a name drop ("My Project"), M another name
    // ("Other"), L a name of 500 letters, T a text drop, F a text drop that
    // fails, W another reason put on the Text icon's tooltip, R a
    // double-click on FileName.
    QTest::addColumn<QString>("steps");
    // One expected description per icon, in the order of Image(1) to Image(4).
    QTest::addColumn<QStringList>("words"); // FileName, Text, Image, Zip
    const QString waiting = QStringLiteral("waiting for a drop");
    const QString refusing = QStringLiteral("refuses drops until a name is given");
    QTest::newRow("at start") << "" << QStringList{waiting, refusing, refusing, refusing};
    // A single name drop changes all four icons: FileName reports the cleaned name, and the other
    // three stop refusing and start waiting.
    QTest::newRow("named") << "N"
                           << QStringList{QStringLiteral("done: My_Project"), waiting, waiting,
                                          waiting};
    QTest::newRow("renamed") << "NM"
                             << QStringList{QStringLiteral("done: Other"), waiting, waiting,
                                            waiting};
    QTest::newRow("text stored") << "NT"
                                 << QStringList{QStringLiteral("done: My_Project"),
                                                QStringLiteral("done"), waiting, waiting};
    // The reason is the failed icon's tooltip, which the description follows.
    QTest::newRow("text failed")
        << "NF"
        << QStringList{QStringLiteral("done: My_Project"),
                       QStringLiteral("failed: cannot create the file: No such file or directory"),
                       waiting, waiting};
    // After N and F the Text icon is in its failed state. W then replaces only the tooltip, and
    // the words after "failed: " must change with it.
    QTest::newRow("text failed, another reason")
        << "NFW"
        << QStringList{QStringLiteral("done: My_Project"),
                       QStringLiteral("failed: no space left on the device"), waiting, waiting};
    // A successful drop ends the failed state, and the reason that W left on the tooltip no longer
    // shows up in the description.
    QTest::newRow("stored again after the failure")
        << "NFWT"
        << QStringList{QStringLiteral("done: My_Project"), QStringLiteral("done"), waiting,
                       waiting};
    // The double-click takes back the name and the stored text, so the descriptions equal those of
    // the "at start" row.
    QTest::newRow("reset") << "NTR" << QStringList{waiting, refusing, refusing, refusing};
    // A screen reader hears the ends of a very long name, not all of it.
    QTest::newRow("long name") << "L"
                               << QStringList{QStringLiteral("done: ") + QString(100, u'a') +
                                                  QChar(0x2026) + QString(100, u'c'),
                                              waiting, waiting, waiting};
}

// Plays the letters of steps in order on one form, so each step builds on the state the earlier
// ones left. With "NFWT", for example, a name is given, a text fails, its reason is replaced and a
// second text is stored.
void tst_Form1_access::iconStatesInWords()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, words);
    open(m_dest);
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case 'N':
        case 'M':
            droptest::dragAndDrop(
                m_form->Image(1),
                *browserData(Drag::SelectedText, step == u'N' ? QStringLiteral("My Project")
                                                              : QStringLiteral("Other")));
            break;
        case 'L':
            droptest::dragAndDrop(
                m_form->Image(1),
                *browserData(Drag::SelectedText,
                             QString(100, u'a') + QString(300, u'b') + QString(100, u'c')));
            break;
        case 'T':
        case 'F':
            // The folder "missing" is never created, so writing the text file into it fails with
            // the system's "No such file or directory". T sets the existing folder again each
            // time, which is what lets it succeed after an F.
            m_form->setDestinationPath(step == u'T' ? m_dest
                                                    : m_root->filePath(QStringLiteral("missing")));
            droptest::dragAndDrop(m_form->Image(2),
                                  *browserData(Drag::SelectedText, QStringLiteral("About it.")));
            break;
        case 'W':
            m_form->Image(2)->setToolTip(QStringLiteral("no space left on the device"));
            break;
        case 'R': {
            DropIcon *icon = m_form->Image(1);
            const QPoint at = icon->rect().center();
            QTest::mouseDClick(icon, Qt::LeftButton, Qt::NoModifier, at);
            break;
        }
        }
    }
    // All four icons are compared after the last step, so a step that wrongly changes a
    // neighbouring icon fails the row too.
    QStringList seen;
    for (int n = 1; n <= 4; ++n)
        seen << descriptionOf(m_form->Image(n));
    QCOMPARE(seen, words);
}

void tst_Form1_access::busyAndRefusingWhileAnItemRuns_data()
{
    QTest::addColumn<int>("n");
    QTest::newRow("FileName") << 1;
    QTest::newRow("Text") << 2;
    QTest::newRow("Zip") << 4;
}

// While an archive is fetched its icon says so, and a paste on any icon is
// refused as a drop is.
void tst_Form1_access::busyAndRefusingWhileAnItemRuns()
{
    QFETCH(int, n);
    open(m_dest);
    // The Zip icon refuses drops until a name is given, so the name has to come first.
    droptest::dragAndDrop(m_form->Image(1), *browserData(Drag::SelectedText, QStringLiteral("P")));
    const QString address = QStringLiteral("http://127.0.0.1:%1/stall").arg(m_server->port());
    // The checks that follow need the fetch to be still under way, so this drop must not wait for
    // the item to end.
    droptest::dragWithoutWaiting(m_form->Image(4), *browserData(Drag::Link, address));
    QVERIFY(m_form->ItemRunning());
    QCOMPARE(descriptionOf(m_form->Image(4)), QStringLiteral("busy: the item is being stored"));

    // Taken once the item is running, so anything logged at its start is already included and only
    // the paste could make a difference.
    const QString log = m_form->LogText();
    copy(browserData(Drag::SelectedText, QStringLiteral("Other name")));
    pasteInto(n);
    QCOMPARE(m_form->BaseName(), QStringLiteral("P"));
    QCOMPARE(m_form->LogText(), log);
    // A name is set, so the Text icon would have stored this text if no item were running. The
    // flag shows that the paste was refused.
    QVERIFY(!m_form->TextDone());
    QVERIFY(m_form->ItemRunning());
    // The description is checked right after the call without waiting, so cancelling has to put
    // the icon into its failed state before it returns.
    m_form->CancelItem();
    QCOMPARE(descriptionOf(m_form->Image(4)), QStringLiteral("failed: cancelled"));
}

void tst_Form1_access::pasteIsADrop_data()
{
    // What lies on the clipboard, pasted onto icon n, before or after a name.
    QTest::addColumn<bool>("named");
    // The number of the icon, 1 to 4, that gets the focus and the paste.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("kind"); // a droptest::Drag
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("logged"); // appended to the log; empty: nothing
    QTest::addColumn<QString>("stored"); // file in the destination; empty: none

    // Blanks at the ends are dropped and the one inside becomes an underscore, so " My Project "
    // turns into My_Project.
    QTest::newRow("name") << false << 1 << int(Drag::SelectedText) << " My Project "
                          << "\r\n<My_Project>"
                          << "";
    // The colon disappears, blanks become underscores and the dot stays: "Code: Ver 2.0" gives
    // Code_Ver_2.0, which replaces the name P.
    QTest::newRow("a new name") << true << 1 << int(Drag::SelectedText) << "Code: Ver 2.0"
                                << "\r\n<Code_Ver_2.0>"
                                << "";
    // FileName takes text only. A copied file is refused without a log line, and its path does not
    // become the name.
    QTest::newRow("name, not text") << false << 1 << int(Drag::LocalFile) << "/etc/hostname"
                                    << ""
                                    << "";
    QTest::newRow("text before a name") << false << 2 << int(Drag::SelectedText) << "About it."
                                        << ""
                                        << "";
    // The stored file is named after the base name, here P with "_about.txt" added.
    QTest::newRow("text") << true << 2 << int(Drag::SelectedText) << "About it."
                          << "\r\n P_about.txt\r\n> Succes!"
                          << "P_about.txt";
    QTest::newRow("text, not a file list") << true << 3 << int(Drag::SelectedText) << "About it."
                                           << ""
                                           << "";
    QTest::newRow("picture before a name") << false << 3 << int(Drag::LocalFile) << "logo.gif"
                                           << ""
                                           << "";
    // The picture keeps the extension of its source, so logo.gif is stored as P.gif.
    QTest::newRow("picture") << true << 3 << int(Drag::LocalFile) << "logo.gif"
                             << "\r\n P.gif\r\n> Succes!"
                             << "P.gif";
    QTest::newRow("archive before a name") << false << 4 << int(Drag::Link) << "/ok"
                                           << ""
                                           << "";
    QTest::newRow("archive") << true << 4 << int(Drag::Link) << "/ok"
                             << "\r\n P.zip\r\n> Succes!"
                             << "P.zip";
}

void tst_Form1_access::pasteIsADrop()
{
    QFETCH(bool, named);
    QFETCH(int, n);
    QFETCH(int, kind);
    QFETCH(QString, payload);
    QFETCH(QString, logged);
    QFETCH(QString, stored);
    open(m_dest);
    if (named)
        droptest::dragAndDrop(m_form->Image(1),
                              *browserData(Drag::SelectedText, QStringLiteral("P")));
    if (payload.startsWith(u'/') && Drag(kind) == Drag::Link)
        payload = QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(payload);
    // The source picture is written next to the destination folder and not into it, so the later
    // listing of the destination shows only what the paste stored.
    if (payload == QLatin1String("logo.gif")) {
        payload = m_root->filePath(payload);
        QVERIFY(testfiles::writeBytes(payload, "GIF89a the picture's bytes"));
    }
    // Taken after the name drop, so the expected addition covers the paste alone.
    const QString log = m_form->LogText();
    const QString baseName = m_form->BaseName();

    copy(browserData(Drag(kind), payload));
    pasteInto(n);
    // An archive arrives asynchronously and is logged and stored only when the fetch ends. For the
    // other kinds no item is running and this passes at once.
    QTRY_VERIFY(!m_form->ItemRunning());
    QCOMPARE(m_form->LogText(), log + logged);
    QCOMPARE(testfiles::entries(m_dest), stored.isEmpty() ? QStringList() : QStringList{stored});
    // Only an accepted paste on FileName may change the base name, which are the rows with n equal
    // to 1 and a log line. In the others the name, or its absence, must survive the paste.
    if (n != 1 || logged.isEmpty())
        QCOMPARE(m_form->BaseName(), baseName);
    // Refusals are silent: neither they nor the successful pastes bring up a message box.
    QVERIFY(m_boxes->seen.isEmpty());
}

void tst_Form1_access::pasteWithoutDestinationWarns()
{
    open(QString());
    copy(browserData(Drag::SelectedText, QStringLiteral("My Project")));
    pasteInto(1);
    QCOMPARE(m_boxes->seen.size(), 1);
    QCOMPARE(m_boxes->seen.first().text, QStringLiteral("No destination path available..."));
    // The warning does not block the drop. The name is taken although there is no destination yet.
    QCOMPARE(m_form->BaseName(), QStringLiteral("My_Project"));
}

void tst_Form1_access::focusReachesIcons_data()
{
    // How the focus moves, from the icon that has it.
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("input"); // "click n", or a key: Tab, Right, Left, Down, Up
    QTest::addColumn<int>("to");
    QTest::newRow("click") << 0 << "click 3" << 3;
    QTest::newRow("click from another icon") << 1 << "click 4" << 4;
    QTest::newRow("Tab") << 1 << "Tab" << 2;
    QTest::newRow("Tab along") << 3 << "Tab" << 4;
    QTest::newRow("Right") << 1 << "Right" << 2;
    QTest::newRow("Down") << 2 << "Down" << 3;
    QTest::newRow("Left") << 4 << "Left" << 3;
    QTest::newRow("Up") << 3 << "Up" << 2;
    // The arrow keys do not wrap around: at either end of the strip the focus stays where it is.
    QTest::newRow("Left at the first") << 1 << "Left" << 1;
    QTest::newRow("Right at the last") << 4 << "Right" << 4;
}

void tst_Form1_access::focusReachesIcons()
{
    QFETCH(int, from);
    QFETCH(QString, input);
    QFETCH(int, to);
    open(m_dest);
    if (from > 0) {
        m_form->Image(from)->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(m_form->Image(from)->hasFocus());
    }
    const QPoint place = m_form->pos();
    if (input.startsWith(QLatin1String("click "))) {
        // The last character of the input is the icon's number, so "click 3" clicks Image(3).
        DropIcon *icon = m_form->Image(input.back().digitValue());
        QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, icon->rect().center());
    } else {
        const QMap<QString, Qt::Key> keys{{QStringLiteral("Tab"), Qt::Key_Tab},
                                          {QStringLiteral("Right"), Qt::Key_Right},
                                          {QStringLiteral("Left"), Qt::Key_Left},
                                          {QStringLiteral("Down"), Qt::Key_Down},
                                          {QStringLiteral("Up"), Qt::Key_Up}};
        // Sent to the window, so that Tab and the arrows pass through the same focus handling as
        // real keys.
        QTest::keyClick(m_form->windowHandle(), keys.value(input));
    }
    QTRY_VERIFY(m_form->Image(to)->hasFocus());
    QVERIFY(accessibleOf(m_form->Image(to))->state().focused);
    // A click is still a drag handle's press, which moves nothing by itself.
    QCOMPARE(m_form->pos(), place);
}

// The icon with the focus looks different from the same icon without it.
void tst_Form1_access::focusIsShown()
{
    open(m_dest);
    DropIcon *icon = m_form->Image(2);
    // The focus is put on another icon first, so that the first picture surely shows Image(2)
    // without it.
    m_form->Image(1)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_form->Image(1)->hasFocus());
    const QImage without = icon->grab().toImage();
    icon->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(icon->hasFocus());
    const QImage with = icon->grab().toImage();
    QVERIFY(with != without);
    m_form->Image(1)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!icon->hasFocus());
    // Once the focus has left, the icon must look exactly as before, so no trace of the focus mark
    // stays behind.
    QCOMPARE(icon->grab().toImage(), without);
}

// Where the system keeps no selection, a middle click pastes nothing, not
// even the clipboard.
void tst_Form1_access::middleClickWithoutSelectionDoesNothing()
{
    // A precondition of the test: on a platform that keeps a mouse selection, a middle click has
    // something to paste and the checks below would not apply.
    QVERIFY(!QGuiApplication::clipboard()->supportsSelection());
    open(m_dest);
    copy(browserData(Drag::SelectedText, QStringLiteral("My Project")));
    const QString log = m_form->LogText();
    // FileName accepts this text even before a name is given, so if the click did paste the
    // clipboard, the name and the log would show it.
    DropIcon *icon = m_form->Image(1);
    QTest::mouseClick(icon, Qt::MiddleButton, Qt::NoModifier, icon->rect().center());
    QVERIFY(!m_form->NameSet());
    QCOMPARE(m_form->LogText(), log);
}

void tst_Form1_access::arrowIsAButton_data()
{
    QTest::addColumn<ArrowPress>("how");
    QTest::newRow("click") << ArrowPress::Click;
    QTest::newRow("Space") << ArrowPress::Space;
    QTest::newRow("Return") << ArrowPress::Return;
    QTest::newRow("keypad Enter") << ArrowPress::KeypadEnter;
    QTest::newRow("screen reader's press") << ArrowPress::ScreenReader;
}

// The arrow is a push button named for what a press does. Tab reaches it
// after the icons (a click does not give it the focus, so a mouse user's
// strip looks as it always did); every way of pressing it expands the strip
// and collapses it again, a key held down once.
void tst_Form1_access::arrowIsAButton()
{
    QFETCH(ArrowPress, how);
    open(m_dest);
    auto *arrow = m_form->findChild<QWidget *>(QStringLiteral("Image5"));
    QVERIFY(arrow);
    QAccessibleInterface *iface = accessibleOf(arrow);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QVERIFY(iface->state().focusable);
    QVERIFY(iface->actionInterface());
    QCOMPARE(iface->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    m_form->Image(4)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_form->Image(4)->hasFocus());
    QTest::keyClick(m_form->windowHandle(), Qt::Key_Tab);
    QTRY_VERIFY(arrow->hasFocus());

    for (const bool expanded : {true, false}) {
        QCOMPARE(iface->text(QAccessible::Name),
                 expanded ? QStringLiteral("Expand") : QStringLiteral("Collapse"));
        const auto key = [&](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            const QString text =
                pressed == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
            for (int repeat = 0; repeat < 3; ++repeat) {
                QKeyEvent down(QEvent::KeyPress, pressed, modifiers, text, repeat > 0);
                QCoreApplication::sendEvent(arrow, &down);
            }
            QKeyEvent up(QEvent::KeyRelease, pressed, modifiers, text);
            QCoreApplication::sendEvent(arrow, &up);
        };
        switch (how) {
        case ArrowPress::Click:
            QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
            break;
        case ArrowPress::Space:
            key(Qt::Key_Space);
            break;
        case ArrowPress::Return:
            key(Qt::Key_Return);
            break;
        case ArrowPress::KeypadEnter:
            key(Qt::Key_Enter, Qt::KeypadModifier);
            break;
        case ArrowPress::ScreenReader:
            iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        QTRY_COMPARE(m_form->Expanded(), expanded);
        QCOMPARE(m_form->Height(), expanded ? 2020 : 875);
        QCOMPARE(m_form->ArrowPictureName(),
                 expanded ? QStringLiteral("imgUp") : QStringLiteral("imgDown"));
        QCOMPARE(iface->text(QAccessible::Name),
                 expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    }
    QTest::mouseClick(m_form->Image(1), Qt::LeftButton, Qt::NoModifier,
                      m_form->Image(1)->rect().center());
    QTRY_VERIFY(m_form->Image(1)->hasFocus());
    QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
    QVERIFY(m_form->Expanded());
    QVERIFY(!arrow->hasFocus());
}

void tst_Form1_access::endsAreAnnounced_data()
{
    // Steps, each pasted with Ctrl+V onto the icon it names: N a name, T a
    // text, X a text while the destination is gone, A an archive, M a
    // missing archive, S an archive that stalls until it is cancelled.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("heard");
    const QString named = QStringLiteral("FileName: done: My_Project");
    QTest::newRow("a name") << "N" << QStringList{named};
    QTest::newRow("a text before a name, refused") << "T" << QStringList();
    QTest::newRow("a text") << "NT" << QStringList{named, QStringLiteral("Text: done")};
    QTest::newRow("the same end twice")
        << "NTT" << QStringList{named, QStringLiteral("Text: done"), QStringLiteral("Text: done")};
    QTest::newRow("a text that cannot be written")
        << "NX"
        << QStringList{named,
                       QStringLiteral("Text: failed: cannot create the file: No such file or "
                                      "directory")};
    QTest::newRow("an archive") << "NA" << QStringList{named, QStringLiteral("Zip: done")};
    QTest::newRow("a missing archive")
        << "NM" << QStringList{named, QStringLiteral("Zip: failed: HTTP 404 Not Found")};
    QTest::newRow("a cancelled archive")
        << "NS" << QStringList{named, QStringLiteral("Zip: failed: cancelled")};
}

// What became of each paste is presented to a screen reader by itself, as a
// notification that names the icon and its new state, whatever has the
// focus; the notification is empty and takes neither the focus nor clicks.
void tst_Form1_access::endsAreAnnounced()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, heard);
    open(m_dest);
    auto *notice = m_form->findChild<QWidget *>(QStringLiteral("notice"));
    QVERIFY(notice);
    const NoticeWatcher watcher(notice);
    const auto url = [this](const char *path) {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(m_server->port())
            .arg(QLatin1String(path));
    };
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case 'N':
            copy(browserData(Drag::SelectedText, QStringLiteral("My Project")));
            pasteInto(1);
            break;
        case 'T':
        case 'X':
            m_form->setDestinationPath(step == u'T' ? m_dest
                                                    : m_root->filePath(QStringLiteral("missing")));
            copy(browserData(Drag::SelectedText, QStringLiteral("About it.")));
            pasteInto(2);
            break;
        case 'A':
        case 'M':
            copy(browserData(Drag::Link, url(step == u'A' ? "/ok" : "/notfound")));
            pasteInto(4);
            break;
        case 'S':
            copy(browserData(Drag::Link, url("/stall")));
            pasteInto(4);
            QVERIFY(m_form->ItemRunning());
            m_form->CancelItem();
            break;
        }
        QTRY_VERIFY(!m_form->ItemRunning());
    }
    QCOMPARE(watcher.shown, heard);
    QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
    QVERIFY(notice->size().isEmpty());
    QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The read-only log is read with the keys as any text: the caret moves line
// by line and to the start, Shift selects, and typing changes nothing. A
// caret the reader moved stays where it is while entries come in; one left
// at the end follows them.
void tst_Form1_access::logReadWithTheKeys()
{
    open(m_dest);
    // Shown, so that it takes the focus.
    m_form->actions().at(2)->trigger();
    m_form->AppendLog(QStringLiteral("\r\n first entry\r\n second entry"));
    auto *pane = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    const QString text = pane->toPlainText();
    pane->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pane->hasFocus());
    QVERIFY(pane->textCursor().atEnd());
    QAccessibleTextInterface *read = accessibleOf(pane)->textInterface();
    QVERIFY(read);

    // The caret's line in the text the pane shows.
    const auto line = [pane] {
        return int(pane->toPlainText().left(pane->textCursor().position()).count(u'\n'));
    };
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(pane->textCursor().position(), 0);
    QCOMPARE(read->cursorPosition(), 0);
    QTest::keyClick(pane, Qt::Key_Down);
    QCOMPARE(line(), 1);
    QTest::keyClick(pane, Qt::Key_Down);
    QCOMPARE(line(), 2);
    QCOMPARE(read->cursorPosition(), pane->textCursor().position());
    QTest::keyClick(pane, Qt::Key_Up);
    QCOMPARE(line(), 1);
    QTest::keyClick(pane, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(pane->textCursor().selectedText(), QStringLiteral("Dest.path=") + m_dest);
    QTest::keyClicks(pane, QStringLiteral("x"));
    QTest::keyClick(pane, Qt::Key_Backspace);
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pane->toPlainText(), text);

    // A reader's caret stays; the view follows the end once it is there.
    const int reading = pane->textCursor().position();
    m_form->AppendLog(QStringLiteral("\r\n third entry"));
    QCOMPARE(pane->textCursor().position(), reading);
    QVERIFY(pane->toPlainText().endsWith(QLatin1String("\n third entry")));
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    m_form->AppendLog(QStringLiteral("\r\n fourth entry"));
    QVERIFY(pane->textCursor().atEnd());
    m_form->Image(1)->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!pane->hasFocus());
    pane->moveCursor(QTextCursor::Start);
    m_form->AppendLog(QStringLiteral("\r\n fifth entry"));
    QVERIFY(pane->textCursor().atEnd());
}

void tst_Form1_access::longLogReadsAsShown_data()
{
    QTest::addColumn<int>("entries");
    QTest::newRow("a few lines") << 2;
    QTest::newRow("some hundred lines") << 200;
}

// However long the log grows, it shows and reads as a plain text view of its
// text does, each CR LF a line break: a screen reader gets the same text, the
// same characters, words and lines at every offset, and the caret walks down
// the lines one at a time.
void tst_Form1_access::longLogReadsAsShown()
{
    QFETCH(int, entries);
    open(m_dest);
    m_form->actions().at(2)->trigger();
    for (int i = 0; i < entries; ++i)
        m_form->AppendLog(QStringLiteral("\r\n Item %1.zip\r\n> Succes!").arg(i));
    auto *pane = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    const QString shown =
        QString(m_form->LogText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(pane->toPlainText(), shown);

    QPlainTextEdit plain;
    plain.setReadOnly(true);
    plain.setPlainText(shown);
    QAccessibleInterface *log = accessibleOf(pane);
    QAccessibleTextInterface *read = log->textInterface();
    QAccessibleTextInterface *expected = accessibleOf(&plain)->textInterface();
    QVERIFY(read);
    QVERIFY(expected);
    QCOMPARE(log->text(QAccessible::Value), shown);
    QCOMPARE(read->characterCount(), expected->characterCount());
    QCOMPARE(read->text(0, read->characterCount()), shown);
    using Find = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int *,
                                                       int *) const;
    for (const Find find :
         {&QAccessibleTextInterface::textBeforeOffset, &QAccessibleTextInterface::textAtOffset,
          &QAccessibleTextInterface::textAfterOffset}) {
        for (const QAccessible::TextBoundaryType type :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
            for (int offset = 0; offset <= read->characterCount(); ++offset) {
                int start = 0;
                int end = 0;
                int expectedStart = 0;
                int expectedEnd = 0;
                const QString got = (read->*find)(offset, type, &start, &end);
                const QString want = (expected->*find)(offset, type, &expectedStart, &expectedEnd);
                QVERIFY2(
                    got == want && start == expectedStart && end == expectedEnd,
                    qPrintable(QStringLiteral("boundary %1 at %2: \"%3\" %4-%5, not \"%6\" %7-%8")
                                   .arg(int(type))
                                   .arg(offset)
                                   .arg(got)
                                   .arg(start)
                                   .arg(end)
                                   .arg(want)
                                   .arg(expectedStart)
                                   .arg(expectedEnd)));
            }
        }
    }

    pane->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pane->hasFocus());
    QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier);
    const QStringList lines = shown.split(u'\n');
    int lineStart = 0;
    for (int line = 0; line + 1 < lines.size(); ++line) {
        QCOMPARE(read->cursorPosition(), lineStart);
        QTest::keyClick(pane, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(pane->textCursor().selectedText(), lines.at(line));
        QTest::keyClick(pane, Qt::Key_Home);
        QTest::keyClick(pane, Qt::Key_Down);
        lineStart += int(lines.at(line).size()) + 1;
    }
    QCOMPARE(read->cursorPosition(), lineStart);
}

QTEST_MAIN(tst_Form1_access)
#include "tst_Form1_access.moc"
