// Pasting onto Form1's drop icons from what another process put on the X
// server: the PRIMARY selection on a middle click, the CLIPBOARD on Ctrl+V.
// The other process is xclip, which owns the selection until another owner
// takes it.

#include "DropIcon.h"
#include "Form1.h"
#include "dropfixture.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// Runs a table of pastes, each against a fresh Form1. An xclip process is handed the bytes, the
// test waits until Qt's clipboard reads the same bytes back, then clicks or types on one drop icon
// and compares the log and the destination folder with the row. The HTTP server and xclip's path
// are set up once and shared; the form, its folder and the selection's owner last for one row. A
// separate test covers the middle press that turns into a drag.
const QString crlf = QStringLiteral("\r\n");

// Travels through the data table as an int and is cast back in the test.
enum class Paste
{
    MiddleClick, // the PRIMARY selection
    CtrlV,       // the CLIPBOARD
};

} // namespace

class tst_Form1_paste_xvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pasteFromAnotherProcess_data();
    void pasteFromAnotherProcess();
    void middleDragMovesWithoutPasting();

private:
    // Makes xclip own mode's selection with data offered as target, and waits
    // until this program sees it there.
    void offer(QClipboard::Mode mode, const QString &target, const QByteArray &data);

    QString m_xclip;
    std::unique_ptr<QProcess> m_owner;
    std::unique_ptr<testhttp::TestHttpServer> m_http;
    // Holds the settings file and the destination folder. It is declared before m_form, so even
    // without cleanup() the form is destroyed first.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_dest;
    std::unique_ptr<Form1> m_form;
};

void tst_Form1_paste_xvfb::initTestCase()
{
    // A skip here skips every test of the class, so no row runs against a platform without X
    // selections.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    m_xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    QVERIFY2(!m_xclip.isEmpty(), "xclip is not installed (scripts/setup.sh installs it)");
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    // Without selection support the PRIMARY rows could only run into the timeout in offer().
    QVERIFY(QGuiApplication::clipboard()->supportsSelection());
    testhttp::bypassProxies();
    m_http = std::make_unique<testhttp::TestHttpServer>();
    QVERIFY(m_http->startListening());
}

void tst_Form1_paste_xvfb::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_dest = m_root->filePath(QStringLiteral("dest"));
    QVERIFY(QDir().mkpath(m_dest));
    m_form = droptest::openNaming(m_dest, m_root->filePath(QStringLiteral("Vantrel.ini")));
    QVERIFY(m_form);
}

void tst_Form1_paste_xvfb::cleanup()
{
    // The form can be missing when init() stopped early. It goes before m_root is deleted, because
    // destroying a Form1 writes its settings file, which lies in that folder.
    if (m_form)
        m_form->CancelItem();
    m_form.reset();
    if (m_owner) {
        m_owner->kill();
        // kill() returns before the process has ended; waiting makes sure that this owner is gone
        // before the next row offers its data.
        m_owner->waitForFinished();
        m_owner.reset();
    }
    m_root.reset();
}

void tst_Form1_paste_xvfb::offer(QClipboard::Mode mode, const QString &target,
                                 const QByteArray &data)
{
    if (m_owner) {
        m_owner->kill();
        m_owner->waitForFinished();
    }
    m_owner = std::make_unique<QProcess>();
    // In the foreground, so the test ends it; it serves until then.
    m_owner->start(m_xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                             mode == QClipboard::Selection ? QStringLiteral("primary")
                                                           : QStringLiteral("clipboard"),
                             QStringLiteral("-t"), target, QStringLiteral("-i")});
    QVERIFY(m_owner->waitForStarted());
    m_owner->write(data);
    // xclip reads its input to the end before it offers anything, so without this end-of-file the
    // selection would never appear.
    m_owner->closeWriteChannel();
    // Qt presents the X target UTF8_STRING as text/plain; the other targets used here are MIME
    // types already and keep their names.
    const QString format =
        target == QLatin1String("UTF8_STRING") ? QStringLiteral("text/plain") : target;
    // News of a new owner arrives through the event loop, so the check is repeated. It compares
    // the bytes and not just the format, so an earlier owner's content can't pass for this one.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->mimeData(mode) &&
                                 QGuiApplication::clipboard()->mimeData(mode)->data(format) == data,
                             10000);
}

void tst_Form1_paste_xvfb::pasteFromAnotherProcess_data()
{
    QTest::addColumn<int>("how"); // a Paste
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("n");
    // The X target under which xclip offers the data.
    QTest::addColumn<QString>("target");
    // Sent as it stands, with three exceptions that pasteFromAnotherProcess() expands: logo.gif,
    // large.png and anything that starts with a slash.
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("logged"); // appended to the log; empty: nothing
    QTest::addColumn<QString>("stored"); // file in the destination; empty: none

    const int middle = int(Paste::MiddleClick);
    const int ctrlV = int(Paste::CtrlV);
    // The name is cleaned on its way in: the outer blanks go and the inner one becomes an
    // underscore. In the next row the colon is dropped as well.
    QTest::newRow("selected name") << middle << false << 1 << "UTF8_STRING"
                                   << " My Project "
                                   << "\r\n<My_Project>"
                                   << "";
    QTest::newRow("copied name") << ctrlV << false << 1 << "UTF8_STRING"
                                 << "Code: Ver 2.0"
                                 << "\r\n<Code_Ver_2.0>"
                                 << "";
    // Icon 2 gets text while no name is set, so the paste must leave both the log and the folder
    // as they were.
    QTest::newRow("selected text before a name") << middle << false << 2 << "UTF8_STRING"
                                                 << "About it."
                                                 << ""
                                                 << "";
    QTest::newRow("selected text") << middle << true << 2 << "UTF8_STRING"
                                   << "About it."
                                   << "\r\n P_about.txt\r\n> Succes!"
                                   << "P_about.txt";
    QTest::newRow("copied file") << ctrlV << true << 3 << "text/uri-list"
                                 << "logo.gif"
                                 << "\r\n P.gif\r\n> Succes!"
                                 << "P.gif";
    QTest::newRow("selected file") << middle << true << 3 << "text/uri-list"
                                   << "logo.gif"
                                   << "\r\n P.gif\r\n> Succes!"
                                   << "P.gif";
    QTest::newRow("selected link") << middle << true << 4 << "UTF8_STRING"
                                   << "/ok"
                                   << "\r\n P.zip\r\n> Succes!"
                                   << "P.zip";
    QTest::newRow("copied link") << ctrlV << true << 4 << "UTF8_STRING"
                                 << "/ok"
                                 << "\r\n P.zip\r\n> Succes!"
                                 << "P.zip";
    // Far larger than one piece of a transfer between X clients: it comes
    // in many.
    QTest::newRow("copied large picture") << ctrlV << true << 3 << "image/png"
                                          << "large.png"
                                          << "\r\n P.png\r\n> Succes!"
                                          << "P.png";
}

void tst_Form1_paste_xvfb::pasteFromAnotherProcess()
{
    QFETCH(int, how);
    QFETCH(bool, named);
    QFETCH(int, n);
    QFETCH(QString, target);
    QFETCH(QString, payload);
    QFETCH(QString, logged);
    QFETCH(QString, stored);
    // Dropping the text P on icon 1 sets the name that the stored files start with, as in P.gif.
    // It happens before the log is copied below, so what it logs is not counted as the paste's.
    if (named)
        droptest::dragAndDrop(m_form->Image(1), *droptest::browserData(droptest::Drag::SelectedText,
                                                                       QStringLiteral("P")));
    QByteArray data = payload.toUtf8();
    if (payload == QLatin1String("logo.gif")) {
        const QString file = m_root->filePath(payload);
        QVERIFY(testfiles::writeBytes(file, "GIF89a the picture's bytes"));
        // A URI list ends each entry with CR LF, and the path goes out in its percent-encoded
        // form.
        data = QUrl::fromLocalFile(file).toEncoded() + "\r\n";
    } else if (payload == QLatin1String("large.png")) {
        // The PNG signature, then the numbers 0, 1, 2 and so on, each with a blank, until at least
        // 40 MiB are reached. As the filling never settles into one repeated byte, a piece lost,
        // doubled or out of order would show in the comparison at the end.
        data = QByteArray("\x89PNG\r\n\x1a\n", 8);
        for (int i = 0; data.size() < 40 * 1024 * 1024; ++i)
            data += QByteArray::number(i) + ' ';
    } else if (payload.startsWith(u'/')) {
        data = QStringLiteral("http://127.0.0.1:%1%2").arg(m_http->port()).arg(payload).toUtf8();
    }
    const bool middleClick = Paste(how) == Paste::MiddleClick;
    offer(middleClick ? QClipboard::Selection : QClipboard::Clipboard, target, data);
    // A failed QVERIFY in offer() returns from offer() alone; without this check the test would go
    // on and paste whatever is there.
    if (QTest::currentTestFailed())
        return;
    const QString log = m_form->LogText();

    DropIcon *icon = m_form->Image(n);
    if (middleClick) {
        QTest::mouseClick(icon, Qt::MiddleButton, Qt::NoModifier, icon->rect().center());
    } else {
        // Without a window manager the strip is never the active window: the
        // keys go to the icon itself.
        QTest::keyClick(icon, Qt::Key_V, Qt::ControlModifier);
    }
    // What another process holds lands after the click, once it has come.
    QTRY_VERIFY(!m_form->Busy());
    // Compared once, without retrying, so the form has to stay Busy() until the paste has written
    // its last log line.
    QCOMPARE(m_form->LogText(), log + logged);
    // The whole folder is compared, so a leftover beside the stored file fails the row too.
    QCOMPARE(testfiles::entries(m_dest), stored.isEmpty() ? QStringList() : QStringList{stored});
    if (payload == QLatin1String("large.png"))
        QVERIFY(testfiles::readAll(m_dest + u'/' + stored) == data);
}

// A middle press that moves the window is a drag of the window, not a paste.
void tst_Form1_paste_xvfb::middleDragMovesWithoutPasting()
{
    // The selection holds a usable name, so a paste on icon 1 would set it and log it, as the
    // "selected name" row shows.
    offer(QClipboard::Selection, QStringLiteral("UTF8_STRING"), "My Project");
    if (QTest::currentTestFailed())
        return;
    const QString log = m_form->LogText();
    const int left = m_form->Left();
    DropIcon *icon = m_form->Image(1);
    const QPoint at = icon->rect().center();
    QTest::mousePress(icon, Qt::MiddleButton, Qt::NoModifier, at);
    // Built by hand so that the move reports the middle button as held; the 10 pixels are what
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(10, 0)),
                     icon->mapToGlobal(QPointF(at + QPoint(10, 0))), Qt::NoButton, Qt::MiddleButton,
                     Qt::NoModifier);
    QApplication::sendEvent(icon, &move);
    // The window has followed the pointer, so the pressed point is under it again. Press and
    // release thus match those of a plain click, and only the move between them tells the two
    // apart.
    QTest::mouseRelease(icon, Qt::MiddleButton, Qt::NoModifier, at);
    // 10 pixels at 15 twips each are 150 twips.
    QCOMPARE(m_form->Left(), left + 150);
    QVERIFY(!m_form->NameSet());
    QCOMPARE(m_form->LogText(), log);
}

// Supplies main() with a QApplication, which the widgets and the clipboard need. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Form1_paste_xvfb)
#include "tst_Form1_paste_xvfb.moc"
