// Drops onto Form1 from another process, through the X11 drag-and-drop
// protocol (see xdnddrag.h).

#include "DropIcon.h"
#include "Form1.h"
#include "clsDownload.h"
#include "modIniFile.h"
#include "testfiles.h"
#include "testhttpserver.h"
#include "testlimit.h"
#include "xdnddrag.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <tuple>

namespace {

const QString crlf = QStringLiteral("\r\n");

template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

const QByteArray zipBody = bytesOf("PK\x03\x04 the archive, served from 127.0.0.1");
const QByteArray gifBytes = bytesOf("GIF89a\x01\x00\x01\x00 the picture's bytes");
const QByteArray pngBytes = bytesOf("\x89PNG\r\n\x1a\n another picture's bytes");

} // namespace

class tst_Form1_xdnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropFromAnotherProcess_data();
    void dropFromAnotherProcess();
    void dropAnsweredWhileFetchRuns();

private:
    // Drags offer from another process onto the centre of icon; see
    // XdndDrag::dragTo().
    void dragOnto(DropIcon *icon, const QStringList &offer, QString *action);

    std::unique_ptr<XdndDrag> m_drag;
    std::unique_ptr<testhttp::TestHttpServer> m_http;
    std::unique_ptr<testfiles::DropFolders> m_root;
    std::unique_ptr<Form1> m_form;
};

void tst_Form1_xdnd::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under Xvfb with QT_QPA_PLATFORM=xcb");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        QSKIP("xdotool is not installed (scripts/setup.sh installs it); it drives the pointer");
    QVERIFY2(QFile::exists(QStringLiteral(DRAGSOURCE)), DRAGSOURCE);
    m_drag = std::make_unique<XdndDrag>(QStringLiteral(DRAGSOURCE), xdotool);

    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    testhttp::bypassProxies();
    m_http = std::make_unique<testhttp::TestHttpServer>();
    QVERIFY(m_http->startListening());
    m_http->setAnswer("/files/code.zip", zipBody);
}

void tst_Form1_xdnd::init()
{
    m_root = std::make_unique<testfiles::DropFolders>();
    QVERIFY(m_root->made());
    QVERIFY(testfiles::writeBytes(m_root->src + QStringLiteral("/logo.gif"), gifBytes));
    QVERIFY(testfiles::writeBytes(m_root->src + QStringLiteral("/picture.bytes"), pngBytes));
    QVERIFY(testfiles::writeBytes(
        m_root->src + QStringLiteral("/logo.list"),
        QUrl::fromLocalFile(m_root->src + QStringLiteral("/logo.gif")).toEncoded() + "\r\n"));

    // No window manager places it: it appears where its settings put it,
    // 600 twips (40 pixels) from the corner.
    Form1Setup setup;
    setup.settingsFile = m_root->filePath(QStringLiteral("Vantrel.ini"));
    for (const auto &[section, key, value] :
         {std::tuple(QStringLiteral("POSITION"), QStringLiteral("Left"), QStringLiteral("600")),
          std::tuple(QStringLiteral("POSITION"), QStringLiteral("Top"), QStringLiteral("600")),
          std::tuple(QStringLiteral("PATHS"), QStringLiteral("Destination"), m_root->dest)})
        QVERIFY(WriteIniValue(section, key, value, setup.settingsFile));
    m_form = std::make_unique<Form1>(std::move(setup));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_Form1_xdnd::cleanup()
{
    if (m_drag) {
        m_drag->stop();
        // A failed drag may leave the button held down for the next case.
        if (QTest::currentTestFailed())
            m_drag->xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
    m_form.reset();
    m_root.reset();
}

void tst_Form1_xdnd::dragOnto(DropIcon *icon, const QStringList &offer, QString *action)
{
    m_drag->dragTo(icon->mapToGlobal(icon->rect().center()), offer, action);
}

void tst_Form1_xdnd::dropFromAnotherProcess_data()
{
    // A real name drag onto FileName first; empty for none.
    QTest::addColumn<QString>("openWith");
    QTest::addColumn<int>("icon");
    // The source's options; {zip} is an archive's address on the test's
    // server, {logo} a picture file's URL, {logopath} its path and {logolist}
    // a file holding its URL as a URL list, {bytes} a file with the bytes of
    // another picture, so that a copy and a store of the bytes tell apart.
    QTest::addColumn<QStringList>("offer");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("picture");
    // What the drop appended to the log pane.
    QTest::addColumn<QString>("logged");
    // The file stored in the destination; empty when it must stay empty.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("storedBytes");

    const QString text = QStringLiteral("--text");
    const QString uriList = QStringLiteral("--uri-list");
    const QString name = QStringLiteral("My Project");

    QTest::newRow("selected text names the collection")
        << QString() << 1 << QStringList{text, QStringLiteral(" My Project ")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgClosedOK") << crlf + QStringLiteral("<My_Project>") << QString()
        << QByteArray();
    QTest::newRow("link on Zip downloads the archive")
        << name << 4 << QStringList{uriList, QStringLiteral("{zip}"), text, QStringLiteral("{zip}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgSucces")
        << crlf + QStringLiteral(" My_Project.zip") + crlf + QStringLiteral("> Succes!")
        << QStringLiteral("My_Project.zip") << zipBody;
    QTest::newRow("picture on Image copies the file")
        << name << 3
        << QStringList{uriList,
                       QStringLiteral("{logo}"),
                       text,
                       QStringLiteral("{logo}"),
                       QStringLiteral("--octet-stream"),
                       QStringLiteral("{bytes}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgSucces")
        << crlf + QStringLiteral(" My_Project.gif") + crlf + QStringLiteral("> Succes!")
        << QStringLiteral("My_Project.gif") << gifBytes;
    QTest::newRow("picture bytes alone on Image are stored")
        << name << 3 << QStringList{QStringLiteral("--octet-stream"), QStringLiteral("{bytes}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgSucces")
        << crlf + QStringLiteral(" My_Project.png") + crlf + QStringLiteral("> Succes!")
        << QStringLiteral("My_Project.png") << pngBytes;
    // A browser may offer a link and no copy; the name is still taken, and the
    // source is told the link it offered. Taking a move-only drag would tell
    // the source to delete what it offered.
    QTest::newRow("link-only drag names the collection")
        << QString() << 1
        << QStringList{text, name, QStringLiteral("--actions"), QStringLiteral("link")}
        << QStringLiteral("LinkAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgClosedOK") << crlf + QStringLiteral("<My_Project>") << QString()
        << QByteArray();
    QTest::newRow("move-only drag is refused")
        << QString() << 1
        << QStringList{text, name, QStringLiteral("--actions"), QStringLiteral("move")}
        << QStringLiteral("IgnoreAction") << QString() << QStringLiteral("imgOpenPutIn")
        << QString() << QString() << QByteArray();
    // A file manager offers a file as its URL with text beside it; on Zip it
    // is no link and is ignored without a word.
    QTest::newRow("file from a file manager on Zip is ignored")
        << name << 4
        << QStringList{uriList, QStringLiteral("{logo}"), text, QStringLiteral("{logo}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgOpenPutIn") << QString() << QString() << QByteArray();
    QTest::newRow("file with its path as text, as KDE's file manager offers it, on Zip")
        << name << 4
        << QStringList{uriList,
                       QStringLiteral("{logo}"),
                       QStringLiteral("--data"),
                       QStringLiteral("application/x-kde4-urilist={logolist}"),
                       text,
                       QStringLiteral("{logopath}")}
        << QStringLiteral("CopyAction") << QStringLiteral("My_Project")
        << QStringLiteral("imgOpenPutIn") << QString() << QString() << QByteArray();
    QTest::newRow("text before any name is refused")
        << QString() << 2 << QStringList{text, QStringLiteral("A small demo.")}
        << QStringLiteral("IgnoreAction") << QString() << QStringLiteral("imgClosed") << QString()
        << QString() << QByteArray();
}

void tst_Form1_xdnd::dropFromAnotherProcess()
{
    QFETCH(QString, openWith);
    QFETCH(int, icon);
    QFETCH(QStringList, offer);
    QFETCH(QString, action);
    QFETCH(QString, baseName);
    QFETCH(QString, picture);
    QFETCH(QString, logged);
    QFETCH(QString, stored);
    QFETCH(QByteArray, storedBytes);

    const QString zip = QStringLiteral("http://127.0.0.1:%1/files/code.zip").arg(m_http->port());
    for (QString &option : offer) {
        option.replace(QStringLiteral("{zip}"), zip);
        option.replace(QStringLiteral("{bytes}"), m_root->src + QStringLiteral("/picture.bytes"));
        option.replace(QStringLiteral("{logopath}"), m_root->src + QStringLiteral("/logo.gif"));
        option.replace(QStringLiteral("{logolist}"), m_root->src + QStringLiteral("/logo.list"));
        option.replace(QStringLiteral("{logo}"),
                       QUrl::fromLocalFile(m_root->src + QStringLiteral("/logo.gif")).toString());
    }

    QString seen;
    if (!openWith.isEmpty()) {
        dragOnto(m_form->Image(1), {QStringLiteral("--text"), openWith}, &seen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(seen, QStringLiteral("CopyAction"));
        QTRY_VERIFY_WITH_TIMEOUT(m_form->NameSet(), testlimit::untilTheTestEnds());
        QVERIFY(m_drag->end());
    }
    const QString logBefore = m_form->LogText();

    dragOnto(m_form->Image(icon), offer, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, action);
    QTRY_COMPARE_WITH_TIMEOUT(m_form->LogText(), logBefore + logged, testlimit::untilTheTestEnds());
    QVERIFY(m_drag->end());
    QCOMPARE(m_form->BaseName(), baseName);
    QCOMPARE(m_form->PictureName(icon), picture);
    QCOMPARE(m_form->NameSet(), !baseName.isEmpty());
    QCOMPARE(m_form->TextDone(), false);
    QVERIFY(!m_form->ItemRunning());
    QCOMPARE(m_form->ImageDone(), icon == 3 && !logged.isEmpty());
    QCOMPARE(m_form->ZipDone(), icon == 4 && !logged.isEmpty());
    QCOMPARE(testfiles::entries(m_root->dest),
             stored.isEmpty() ? QStringList() : QStringList{stored});
    if (!stored.isEmpty())
        QCOMPARE(testfiles::readAll(m_root->dest + u'/' + stored), storedBytes);
}

// The source hears that its drop was taken while the archive still arrives;
// a second drag meanwhile is refused, and the fetch goes on.
void tst_Form1_xdnd::dropAnsweredWhileFetchRuns()
{
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow").arg(m_http->port());
    QString seen;
    dragOnto(m_form->Image(1), {QStringLiteral("--text"), QStringLiteral("My Project")}, &seen);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(m_form->NameSet(), testlimit::untilTheTestEnds());
    QVERIFY(m_drag->end());

    dragOnto(m_form->Image(4), {QStringLiteral("--text"), slow}, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, QStringLiteral("CopyAction"));
    // The source hears that its drop was taken as soon as it is let go; the
    // fetch starts once the strip has read the drop.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->ItemRunning(), testlimit::untilTheTestEnds());
    QVERIFY(m_drag->end());

    dragOnto(m_form->Image(1), {QStringLiteral("--text"), QStringLiteral("Other")}, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen, QStringLiteral("IgnoreAction"));
    QVERIFY(m_drag->end());
    QVERIFY(m_form->ItemRunning());
    QCOMPARE(m_form->BaseName(), QStringLiteral("My_Project"));

    m_form->CancelItem();
    QVERIFY(m_form->LogText().endsWith(crlf + QStringLiteral(" My_Project.zip") + crlf +
                                       QStringLiteral(">>>> Failure!")));
    QCOMPARE(testfiles::entries(m_root->dest), QStringList());
}

QTEST_MAIN(tst_Form1_xdnd)
#include "tst_Form1_xdnd.moc"
