#include "DropIcon.h"
#include "Form1.h"
#include "Form2.h"
#include "ProgressWindow.h"
#include "atomicfile.h"
#include "buttonclick.h"
#include "dropfixture.h"
#include "modIniFile.h"
#include "testfiles.h"
#include "testhttpserver.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

using droptest::Answer;
using droptest::browserData;
using droptest::drag;
using droptest::Drag;
using droptest::dragAndDrop;
using droptest::dragWithoutWaiting;
using droptest::MessageBoxWatcher;
using droptest::pngBytes;
using testfiles::readAll;
using testfiles::writeBytes;

// LogText() breaks lines with CR LF, while the pane's toPlainText() gives a bare line feed, so
// tests that compare the two replace one by the other first.
const QString crlf = QStringLiteral("\r\n");
// Written to a file before the drop; finding it unchanged afterwards proves that the drop did not
// write there.
const QByteArray kEarlier = "an earlier, good download";

// How a fetch under way is brought to its end.
enum class EndBy
{
    CancelButton,
    ClosingProgressWindow,
    ClosingStrip,
    ExitCommand,
};

// The pictures an icon was painted with, each with whether a file existed
// at the item's target path when it was painted.
class PaintWatcher : public QObject
{
public:
    // One repaint of the icon: the picture's name and whether the target file was there at that
    // moment. Together they tell a closed box shown during the work from one shown after it.
    struct Paint
    {
        QString picture;
        bool stored;
        // QList::contains() needs it to look for one exact pair of picture and file state.
        bool operator==(const Paint &) const = default;
    };

    // Registers as an event filter on icon n, and QObject's destructor takes the filter off again.
    // The form is held by reference, so the watcher has to go before the form does; itemOutcome()
    // keeps it in a block of its own for that.
    PaintWatcher(const Form1 &form, int n, QString target)
        : m_form(form), m_n(n), m_target(std::move(target))
    {
        m_form.Image(n)->installEventFilter(this);
    }

    QList<Paint> paints;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the event before the icon does, so the pair describes what is about to
        // be painted. The event is only observed: the base class returns false and the icon still
        // paints.
        if (event->type() == QEvent::Paint)
            paints.append({m_form.PictureName(m_n), QFile::exists(m_target)});
        return QObject::eventFilter(watched, event);
    }

private:
    const Form1 &m_form;
    const int m_n;
    const QString m_target;
};

// How many lines of the pane's text are laid out on more than one line of
// the view: a line of the view that ends inside a line of the text is wrapped.
int wrappedBlocks(const QPlainTextEdit &pane)
{
    int wrapped = 0;
    const QTextDocument *document = pane.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Lays the block out when the pane has not done so yet.
        document->documentLayout()->blockBoundingRect(block);
        const QTextLayout *layout = block.layout();
        const QString text = block.text();
        for (int i = 0; i + 1 < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int lineEnd = line.textStart() + line.textLength();
            if (lineEnd < 1 || text.at(lineEnd - 1) != QChar::LineSeparator)
                ++wrapped;
        }
    }
    return wrapped;
}

// Records and closes every About window and folder dialog that comes up,
// wherever it stands among the windows.
class CommandWindowWatcher : public QObject
{
public:
    CommandWindowWatcher()
    {
        // Polls from a timer because a dialog may run an event loop of its own and hold up the
        // click that opened it. The timer still fires inside that loop and can close the dialog,
        // so the test gets control back.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(window);
                // A dialog that was rejected may still be among the top-level widgets. Skipping
                // hidden ones keeps it from being recorded a second time.
                if (!dialog || !dialog->isVisible() ||
                    !(qobject_cast<Form2 *>(dialog) || qobject_cast<QFileDialog *>(dialog)))
                    continue;
                // Stores the class name, such as "Form2" or "QFileDialog", which is what the rows
                // of commandsWaitForFetch_data() are compared with.
                seen << QString::fromLatin1(dialog->metaObject()->className());
                // Closes the dialog as a cancel would, so the folder dialog hands no new
                // destination to the form.
                dialog->reject();
            }
        });
        m_timer.start(5);
    }
    QStringList seen;

private:
    QTimer m_timer;
};

// What takes a failed item's reason off its icon.
enum class ReasonGoneBy
{
    DoubleClick, // on the FileName icon: the collection resets
    ThirdItem,   // the last item of the collection: it resets
    NewName,     // a name dropped again: the icons wait for their items
    StoredAgain, // the item dropped again and stored
};

} // namespace

Q_DECLARE_METATYPE(EndBy)
Q_DECLARE_METATYPE(ReasonGoneBy)

class tst_Form1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void completeCollectionLog();
    void nameCleaning_data();
    void nameCleaning();
    void itemOutcome_data();
    void itemOutcome();
    void dropActions_data();
    void dropActions();
    void wrongKindIgnored_data();
    void wrongKindIgnored();
    void earlierFlagsCountAfterNewName();
    void failureReasonStays_data();
    void failureReasonStays();
    void itemsRefusedWithoutName_data();
    void itemsRefusedWithoutName();
    void emptyNameKeepsFilesInDestination_data();
    void emptyNameKeepsFilesInDestination();
    void dotNameKeepsFilesInDestination_data();
    void dotNameKeepsFilesInDestination();
    void staleTemporariesRemovedAtStart_data();
    void staleTemporariesRemovedAtStart();
    void destinationWarning_data();
    void destinationWarning();
    void itemEndedDuringFetch_data();
    void itemEndedDuringFetch();
    void commandsWaitForFetch_data();
    void commandsWaitForFetch();
    void missingControlLibrary_data();
    void missingControlLibrary();

private:
    void openCollection(const QString &name);
    QString closedAddress(const QString &path) const;
    // The address of path on the test's server, which answers it with bytes.
    QString servedAddress(const QString &path, const QByteArray &bytes) const;

    const testhttp::ClosedPort m_closed;
    std::unique_ptr<testhttp::TestHttpServer> m_server;
    std::unique_ptr<testfiles::DropFolders> m_root;
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<MessageBoxWatcher> m_boxes;
    // Declared last and so destroyed first, before the folders, settings and server it works with,
    // even when cleanup() has not run.
    std::unique_ptr<Form1> m_form;
};

void tst_Form1::initTestCase()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Vantrel"));
    // The component registry is the test's own, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_closed.port() != 0);
    testhttp::bypassProxies();
    m_server = std::make_unique<testhttp::TestHttpServer>();
    QVERIFY(m_server->startListening());
}

void tst_Form1::init()
{
    // The folders come first, since the window below is opened with the destination inside them.
    m_root = std::make_unique<testfiles::DropFolders>();
    QVERIFY(m_root->made());
    // Created ahead of the window, so a message box that comes up while the window opens is
    // recorded as well.
    m_boxes = std::make_unique<MessageBoxWatcher>();
    // The destination comes from the settings file, as it does at start-up.
    m_settings = std::make_unique<QTemporaryDir>();
    m_form =
        droptest::openNaming(m_root->dest, m_settings->filePath(QStringLiteral("Vantrel.ini")));
    QVERIFY(m_form);
}

void tst_Form1::cleanup()
{
    // The window goes first, while the destination folder and the settings file it was opened with
    // still exist. Its members are then rebuilt by init() for the next row.
    m_form.reset();
    m_boxes.reset();
    m_root.reset();
    m_settings.reset();
}

// Checks NameSet() and not the base name, because a name that cleans to nothing still opens the
// collection. A failing QVERIFY leaves only this helper: the calling test runs on, though it is
// marked as failed.
void tst_Form1::openCollection(const QString &name)
{
    QVERIFY(dragAndDrop(m_form->Image(1), *browserData(Drag::SelectedText, name)));
    QVERIFY(m_form->NameSet());
}

QString tst_Form1::closedAddress(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_closed.port()).arg(path);
}

QString tst_Form1::servedAddress(const QString &path, const QByteArray &bytes) const
{
    // Registers the answer before the address is handed out, so the server knows the path when the
    // drop fetches it. A later call for the same path supplies the bytes anew.
    m_server->setAnswer(path.toLatin1(), bytes);
    // The path is filled in last, so percent signs in it are not taken for place markers of a
    // following arg().
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server->port()).arg(path);
}

void tst_Form1::completeCollectionLog()
{
    // The start-up header, ending in the line break before the first entry's.
    const QString header = m_form->LogText();
    QVERIFY(header.endsWith(QStringLiteral("Dest.path=") + m_root->dest + crlf));
    // Not a picture that could be decoded. The drop of a local file copies it byte for byte, which
    // the comparison further down relies on.
    const QByteArray logo = "GIF89a the picture's bytes";
    const QString logoPath = m_root->src + QStringLiteral("/logo.gif");
    QVERIFY(writeBytes(logoPath, logo));
    const QString description = QStringLiteral("A small demo.\nSecond line, kept as dropped.");

    QVERIFY(dragAndDrop(m_form->Image(1),
                        *browserData(Drag::SelectedText, QStringLiteral(" My Project "))));
    QVERIFY(dragAndDrop(m_form->Image(2), *browserData(Drag::SelectedText, description)));
    QVERIFY(dragAndDrop(m_form->Image(3), *browserData(Drag::LocalFile, logoPath)));
    // The connection is refused, so the zip fails. It is still the third item to end, and the
    // collection resets on a failure just as on a success.
    QVERIFY(dragAndDrop(m_form->Image(4),
                        *browserData(Drag::Link, closedAddress(QStringLiteral("/code.zip")))));

    // The empty first element makes join() start with a break. As the header ends in one already,
    // a blank line separates it from the first entry.
    const QStringList lines = {
        QString(),
        QStringLiteral("<My_Project>"),
        QStringLiteral(" My_Project_about.txt"),
        QStringLiteral("> Succes!"),
        QStringLiteral(" My_Project.gif"),
        QStringLiteral("> Succes!"),
        QStringLiteral(" My_Project.zip"),
        QStringLiteral(">>>> Failure!"),
    };
    QCOMPARE(m_form->LogText(), header + lines.join(crlf));
    auto *pane = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    QCOMPARE(pane->toPlainText(),
             QString(header + lines.join(crlf)).replace(crlf, QStringLiteral("\n")));

    const QDir dest(m_root->dest);
    // The list is sorted by name, and the dot of ".gif" comes before the underscore of
    // "_about.txt". Hidden files are included, so a temporary left behind by a drop would show up
    // here.
    QCOMPARE(
        dest.entryList(QDir::Files | QDir::Hidden),
        QStringList({QStringLiteral("My_Project.gif"), QStringLiteral("My_Project_about.txt")}));
    // The text is written as UTF-8 with CR LF added at its end; the bare line feed inside it stays
    // as dropped.
    QCOMPARE(readAll(dest.filePath(QStringLiteral("My_Project_about.txt"))),
             description.toUtf8() + "\r\n");
    QCOMPARE(readAll(dest.filePath(QStringLiteral("My_Project.gif"))), logo);

    // The third item ended the collection.
    QVERIFY(m_form->BaseName().isEmpty());
    QVERIFY(!m_form->NameSet() && !m_form->TextDone() && !m_form->ImageDone() &&
            !m_form->ZipDone());
    // A reset leaves the strip as it was before the first name: icon 1 waits for a name, and the
    // other three are closed and let no drag in. The error picture of the failed zip is gone with
    // it.
    QCOMPARE(m_form->PictureName(1), QStringLiteral("imgOpenPutIn"));
    for (int n = 2; n <= 4; ++n) {
        QCOMPARE(m_form->PictureName(n), QStringLiteral("imgClosed"));
        QVERIFY(!m_form->Image(n)->letsDragsIn());
    }
    // A failed item is told by the log and its icon, not by a message box.
    QVERIFY(m_boxes->seen.isEmpty());
}

void tst_Form1::nameCleaning_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("baseName");
    // The name's line as the pane shows it; empty: "<", the name, ">".
    QTest::addColumn<QString>("paneLine");

    QTest::newRow("spaces around")
        << QStringLiteral(" My Project ") << QStringLiteral("My_Project") << QString();
    QTest::newRow("punctuation") << QStringLiteral("Code: Ver 2.0 (beta)")
                                 << QStringLiteral("Code_Ver_2.0_(beta)") << QString();
    QTest::newRow("two spaces") << QStringLiteral("Fast  CRC32!") << QStringLiteral("Fast__CRC32")
                                << QString();
    QTest::newRow("space before line break")
        << QStringLiteral("Demo \r\n") << QStringLiteral("Demo_") << QString();
    QTest::newRow("spaces only") << QStringLiteral("   ") << QString() << QString();
    QTest::newRow("forbidden characters only") << QStringLiteral("?*:") << QString() << QString();
    QTest::newRow("Unicode line breaks and C1 controls")
        << QStringLiteral("A\u2028B\u2029C\u0085D\u009BE") << QStringLiteral("ABCDE") << QString();
    QTest::newRow("format characters") << QStringLiteral("\u202EMy\u200B Pro\u00ADject\uFEFF")
                                       << QStringLiteral("My_Project") << QString();
    QTest::newRow("format characters only")
        << QStringLiteral(" \u202E\u2066\u200D ") << QString() << QString();
    QTest::newRow("Cyrillic") << QStringLiteral("\u041F\u0440\u043E\u0435\u043A\u0442") << QString()
                              << QString();
    // Typed composed or decomposed, one name.
    QTest::newRow("composed accent")
        << QStringLiteral("Caf\u00E9 au lait") << QStringLiteral("Caf_au_lait") << QString();
    QTest::newRow("decomposed accent")
        << QStringLiteral("Cafe\u0301 au lait") << QStringLiteral("Caf_au_lait") << QString();
    // No blank to break it at: the pane must not wrap it.
    QTest::newRow("long name") << QStringLiteral("Long").repeated(2000)
                               << QStringLiteral("Long").repeated(2000) << QString();
    // The log keeps it whole; the pane shows its first 100,000 characters.
    const QString huge = QStringLiteral("Long_Name_").repeated(30000);
    QTest::newRow("name longer than a line the pane shows")
        << huge << huge << u'<' + huge.left(99999) + u'\u2026';
}

void tst_Form1::nameCleaning()
{
    QFETCH(QString, dropped);
    QFETCH(QString, baseName);
    QFETCH(QString, paneLine);

    // Taken before the drop, since later checks compare the whole log as this header plus the new
    // entries.
    const QString header = m_form->LogText();
    openCollection(dropped);
    QCOMPARE(m_form->BaseName(), baseName);
    QCOMPARE(m_form->LogText(), header + crlf + u'<' + baseName + u'>');
    const auto *pane = m_form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    const QString paneHeader = QString(header).replace(crlf, QStringLiteral("\n"));
    // Rows that expect no shortening leave the column empty, so for a name that cleans to nothing
    // the line becomes "<>".
    if (paneLine.isEmpty())
        paneLine = u'<' + baseName + u'>';
    QCOMPARE(pane->toPlainText(), paneHeader + u'\n' + paneLine);
    // Even 8,000 characters without a blank have to stay on a single line of the pane.
    QCOMPARE(wrappedBlocks(*pane), 0);
    // The icons change in the same way for any name, also an empty one: icon 1 shows that it has
    // its name, and the other three open for their items.
    QCOMPARE(m_form->PictureName(1), QStringLiteral("imgClosedOK"));
    for (int n = 2; n <= 4; ++n) {
        QCOMPARE(m_form->PictureName(n), QStringLiteral("imgOpenPutIn"));
        QVERIFY(m_form->Image(n)->letsDragsIn());
    }

    // The next entry starts a line of its own, shown whole.
    openCollection(QStringLiteral("Next"));
    // The log holds the long name in full where the pane has cut it, so the two are compared with
    // different texts.
    QCOMPARE(m_form->LogText(), header + crlf + u'<' + baseName + QStringLiteral(">\r\n<Next>"));
    QCOMPARE(pane->toPlainText(), paneHeader + u'\n' + paneLine + QStringLiteral("\n<Next>"));
}

void tst_Form1::itemOutcome_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<Drag>("kind");
    // Text, an address, or a file name in the source folder; "<closed>" stands
    // for an address on a port that refuses connections, "<served>" for the
    // test's server, which answers the path with the bytes, "<src>" in text
    // for the source folder.
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("itemName");
    // The stored file's content; null when nothing may be stored.
    QTest::addColumn<QByteArray>("stored");
    // Empty for a usable folder; "<missing>" for a folder that does not exist,
    // "<file>" for a file, or the text the settings give for no value.
    QTest::addColumn<QString>("destination");
    // Dropped a second time in the same collection, after the first file was
    // removed: stored again and logged again.
    QTest::addColumn<bool>("twice");

    const QByteArray png = pngBytes();
    const QByteArray picture = "\xFF\xD8\xFF picture bytes";
    const QByteArray archive = "PK\x03\x04 archive";
    const auto row = [](const char *name, int icon, Drag kind, const QString &payload,
                        const QByteArray &bytes, const QString &itemName, const QByteArray &stored,
                        const QString &destination = QString(), bool twice = false) {
        QTest::newRow(name) << icon << kind << payload << bytes << itemName << stored << destination
                            << twice;
    };

    row("text kept as dropped", 2, Drag::SelectedText, QStringLiteral("one\ntwo\r\nthree"), {},
        QStringLiteral("Item_about.txt"), "one\ntwo\r\nthree\r\n");
    row("picture file .jpeg", 3, Drag::LocalFile, QStringLiteral("photo.jpeg"), picture,
        QStringLiteral("Itemjpeg"), picture);
    row("picture file .gif", 3, Drag::LocalFile, QStringLiteral("anim.gif"), picture,
        QStringLiteral("Item.gif"), picture);
    row("picture file URL naming localhost", 3, Drag::LocalhostFile, QStringLiteral("shot.gif"),
        picture, QStringLiteral("Item.gif"), picture);
    row("picture file, line break in its last characters", 3, Drag::LocalFile,
        QStringLiteral("shot.g\nf"), picture, QStringLiteral("Item.gf"), picture);
    row("picture file, format characters in its last characters", 3, Drag::LocalFile,
        QStringLiteral("shot.g\u200Bi\u202Ef"), picture, QStringLiteral("Item.gif"), picture);
    row("browser picture, bytes only", 3, Drag::PictureBytes, QString(), png,
        QStringLiteral("Item.png"), png);
    row("browser picture, address wins over bytes", 3, Drag::Picture,
        QStringLiteral("<closed>/pics/logo.webp"), png, QStringLiteral("Itemwebp"), {});
    row("missing picture file", 3, Drag::LocalFile, QStringLiteral("gone.png"), {},
        QStringLiteral("Item.png"), {});
    // The source is empty, so the item fails; the picture stays until then.
    row("empty file list", 3, Drag::EmptyUrlList, QString(), {}, QStringLiteral("Item"), {});
    row("zip link", 4, Drag::Link, QStringLiteral("<served>/files/code.zip"), archive,
        QStringLiteral("Item.zip"), archive);
    row("zip link refused", 4, Drag::Link, QStringLiteral("<closed>/code.zip"), {},
        QStringLiteral("Item.zip"), {});
    // Only a file whose name ends in the space holds the archive.
    row("zip text is not trimmed", 4, Drag::SelectedText, QStringLiteral("<src>code.zip "), archive,
        QStringLiteral("Item.zip"), archive);

    row("text dropped twice", 2, Drag::SelectedText, QStringLiteral("again"), {},
        QStringLiteral("Item_about.txt"), "again\r\n", QString(), true);
    row("picture dropped twice", 3, Drag::LocalFile, QStringLiteral("anim.gif"), picture,
        QStringLiteral("Item.gif"), picture, QString(), true);
    row("zip dropped twice", 4, Drag::Link, QStringLiteral("<served>/files/code.zip"), archive,
        QStringLiteral("Item.zip"), archive, QString(), true);

    // Sources that would be stored anywhere else.
    for (const char *destination : {"<missing>", "<file>", "<no value>"}) {
        const auto name = [destination](const char *item) {
            return QByteArray(item) + ", destination " + destination;
        };
        const QString where = QString::fromLatin1(destination);
        row(name("text"), 2, Drag::SelectedText, QStringLiteral("about"), {},
            QStringLiteral("Item_about.txt"), {}, where);
        row(name("picture"), 3, Drag::LocalFile, QStringLiteral("anim.gif"), picture,
            QStringLiteral("Item.gif"), {}, where);
        row(name("zip"), 4, Drag::Link, QStringLiteral("<served>/files/code.zip"), archive,
            QStringLiteral("Item.zip"), {}, where);
    }
}

void tst_Form1::itemOutcome()
{
    // From here the row is turned into real paths and addresses, the item is dropped once or
    // twice, and then the log, the icon, the folders and the flags are checked in turn.
    QFETCH(int, icon);
    QFETCH(Drag, kind);
    QFETCH(QString, payload);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, itemName);
    QFETCH(QByteArray, stored);
    QFETCH(QString, destination);
    QFETCH(bool, twice);

    if (payload.startsWith(QLatin1String("<closed>"))) {
        payload.replace(QStringLiteral("<closed>"), closedAddress(QString()));
    } else if (payload.startsWith(QLatin1String("<served>"))) {
        // mid() cuts the marker off and leaves the path, such as "/files/code.zip", for which the
        // server is told to answer with the row's bytes.
        payload = servedAddress(payload.mid(int(qstrlen("<served>"))), bytes);
    } else if (payload.startsWith(QLatin1String("<src>"))) {
        payload.replace(QStringLiteral("<src>"), m_root->src + u'/');
        QVERIFY(writeBytes(payload, bytes));
    } else if (kind == Drag::LocalFile || kind == Drag::LocalhostFile || kind == Drag::Link) {
        const QString path = m_root->src + u'/' + payload;
        // Without bytes no file is written, and the drop then names a file that does not exist.
        if (!bytes.isEmpty())
            QVERIFY(writeBytes(path, bytes));
        payload = kind == Drag::Link ? QUrl::fromLocalFile(path).toString() : path;
    }
    // The entries expected in the root folder after the drop, in the sorted order that entryList()
    // returns. "file" is therefore inserted between "dest" and "src" further down.
    QStringList rootEntries = {QStringLiteral("dest"), QStringLiteral("src")};
    const QByteArray fileBytes = "a file, not a folder";
    if (destination == QLatin1String("<missing>")) {
        destination = m_root->filePath(QStringLiteral("missing"));
    } else if (destination == QLatin1String("<file>")) {
        destination = m_root->filePath(QStringLiteral("file"));
        QVERIFY(writeBytes(destination, fileBytes));
        rootEntries.insert(1, QStringLiteral("file"));
    } else if (destination.isEmpty()) {
        // An empty column means the usable folder. The text "<no value>" matches none of these
        // branches and goes to the form unchanged.
        destination = m_root->dest;
    }
    m_form->setDestinationPath(destination);
    const QString target = destination + u'/' + itemName;

    openCollection(QStringLiteral("Item"));
    const QString logBefore = m_form->LogText();
    // Null and empty differ: null expects a failure, while an empty array that is not null would
    // expect an empty file.
    const bool ok = !stored.isNull();
    const QString logged = crlf + u' ' + itemName + crlf +
                           (ok ? QStringLiteral("> Succes!") : QStringLiteral(">>>> Failure!"));
    const std::unique_ptr<QMimeData> mime = browserData(kind, payload, bytes);
    // The first file is removed after it was stored, so finding it again at the end proves that
    // the second drop wrote it anew. The second entry in the log shows that a repeat counts as an
    // item of its own.
    if (twice) {
        QVERIFY(dragAndDrop(m_form->Image(icon), *mime));
        QCOMPARE(m_form->LogText(), logBefore + logged);
        QVERIFY(QFile::remove(target));
    }
    const QString logBetween = m_form->LogText();
    {
        // The closed box must be on screen while the item is stored, not only
        // once the drop is over.
        const PaintWatcher watcher(*m_form, icon, target);
        QVERIFY(dragAndDrop(m_form->Image(icon), *mime));
        // Closed box, no file yet: a paint like this can only have happened while the item was
        // under way.
        const PaintWatcher::Paint handling{QStringLiteral("imgClosed"), false};
        // For the empty list it must be missing instead, because there the picture stays as it was
        // until the item has failed.
        QCOMPARE(watcher.paints.contains(handling), kind != Drag::EmptyUrlList);
    }

    QCOMPARE(m_form->LogText(), logBetween + logged);
    QCOMPARE(m_form->PictureName(icon),
             ok ? QStringLiteral("imgSucces") : QStringLiteral("imgError"));
    const QStringList expectedFiles = ok ? QStringList{itemName} : QStringList();
    // Reads the folder inside the root even when the row uses another destination, which must
    // leave it empty. Hidden entries are listed too, so leftovers would be found.
    QCOMPARE(QDir(m_root->dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             expectedFiles);
    if (ok)
        QCOMPARE(readAll(target), stored);
    // Nothing may appear beside the two folders: a missing destination is not created by the drop.
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             rootEntries);
    // A destination that is a file is neither replaced nor written to.
    if (rootEntries.contains(QStringLiteral("file")))
        QCOMPARE(readAll(destination), fileBytes);
    // A destination that is not an absolute path, like "<no value>", could lead to the current
    // folder. No item may land there.
    QVERIFY(!QFileInfo::exists(QDir::current().filePath(itemName)));
    QVERIFY(m_boxes->seen.isEmpty());

    // Handled, whatever the outcome; the other items still wait.
    QVERIFY(m_form->NameSet());
    // A failed item sets its flag as a stored one does, and the flags of the other two stay clear.
    QCOMPARE(m_form->TextDone(), icon == 2);
    QCOMPARE(m_form->ImageDone(), icon == 3);
    QCOMPARE(m_form->ZipDone(), icon == 4);
    for (int other = 2; other <= 4; ++other) {
        if (other != icon)
            QCOMPARE(m_form->PictureName(other), QStringLiteral("imgOpenPutIn"));
    }
}

void tst_Form1::dropActions_data()
{
    QTest::addColumn<Qt::DropActions>("offered");
    // IgnoreAction when the drag must be refused.
    QTest::addColumn<Qt::DropAction>("taken");

    // The rows join these with | into a set of offers; a single action has to be turned into
    // Qt::DropActions by hand to fit the column.
    const Qt::DropAction copy = Qt::CopyAction;
    const Qt::DropAction move = Qt::MoveAction;
    const Qt::DropAction link = Qt::LinkAction;
    QTest::newRow("copy, move and link") << (copy | move | link) << copy;
    QTest::newRow("copy only") << Qt::DropActions(copy) << copy;
    QTest::newRow("copy and move") << (copy | move) << copy;
    // A browser may offer a link and no copy: taken, and still never a move.
    QTest::newRow("link only") << Qt::DropActions(link) << link;
    // Copy is preferred and link comes next. Move is passed over even when it stands first in the
    // offer.
    QTest::newRow("move and link") << (move | link) << link;
    // Taking it would tell the source to delete what it offered.
    QTest::newRow("move only") << Qt::DropActions(move) << Qt::IgnoreAction;
}

void tst_Form1::dropActions()
{
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, taken);

    const Answer answer =
        drag(m_form->Image(1), *browserData(Drag::SelectedText, QStringLiteral("Item")), offered);

    const bool accepted = taken != Qt::IgnoreAction;
    QCOMPARE(answer.entered, accepted);
    QCOMPARE(answer.dropped, accepted);
    // The actions are compared only for an accepted drag, on entry and again at the drop, so the
    // form cannot promise a copy and then report something else.
    if (accepted) {
        QCOMPARE(answer.onEntry, taken);
        QCOMPARE(answer.onDrop, taken);
    }
    // A refused drag leaves no trace in the form: no name is set and the base name stays empty.
    QCOMPARE(m_form->NameSet(), accepted);
    QCOMPARE(m_form->BaseName(), accepted ? QStringLiteral("Item") : QString());
}

void tst_Form1::wrongKindIgnored_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<Drag>("kind");
    // An address, or "<file>" for an archive in the source folder, which a
    // copy would store.
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("bytes");

    // Names under .invalid do not resolve, so no server could answer even if one of these drops
    // were fetched by mistake.
    const QString address = QStringLiteral("http://example.invalid/x.zip");
    const QString file = QStringLiteral("<file>");
    QTest::newRow("text on Image") << 3 << Drag::SelectedText << address << QByteArray();
    QTest::newRow("bytes that are no picture on Image")
        << 3 << Drag::PictureBytes << address << QByteArray("PK\x03\x04 not a picture");
    // The same kind of drag is tried on icons 2 and 4, which both need text: a list of addresses
    // alone does not serve them.
    QTest::newRow("address without text on Text") << 2 << Drag::UrlsOnly << address << QByteArray();
    QTest::newRow("address without text on Zip") << 4 << Drag::UrlsOnly << address << QByteArray();
    // The text beside the URL list does not make a file a link.
    QTest::newRow("file from a file manager on Zip")
        << 4 << Drag::ManagedFile << file << QByteArray();
    QTest::newRow("a file among links on Zip") << 4 << Drag::LinkAndFile << address << QByteArray();
}

void tst_Form1::wrongKindIgnored()
{
    QFETCH(int, icon);
    QFETCH(Drag, kind);
    QFETCH(QString, payload);
    QFETCH(QByteArray, bytes);

    // The archive really exists, so storing it would succeed and show up in the last check. Only
    // its being a file keeps it out.
    if (payload == QLatin1String("<file>")) {
        payload = m_root->src + QStringLiteral("/code.zip");
        QVERIFY(writeBytes(payload, "PK\x03\x04 an archive on the disk"));
    }
    openCollection(QStringLiteral("Item"));
    const QString logBefore = m_form->LogText();
    // Let in, so that the drop can be judged when it lands.
    QVERIFY(dragAndDrop(m_form->Image(icon), *browserData(kind, payload, bytes)));

    QVERIFY(!m_form->ItemRunning());
    // Ignoring differs from failing: a failed item would add an entry, show imgError and set its
    // flag, and none of these may happen here.
    QCOMPARE(m_form->LogText(), logBefore);
    QCOMPARE(m_form->PictureName(icon), QStringLiteral("imgOpenPutIn"));
    QVERIFY(!m_form->TextDone() && !m_form->ImageDone() && !m_form->ZipDone());
    QVERIFY(QDir(m_root->dest).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Text and picture end under the first name and the zip under the second. The third end completes
// the collection although the items came under different names.
void tst_Form1::earlierFlagsCountAfterNewName()
{
    const QString picturePath = m_root->src + QStringLiteral("/p.png");
    QVERIFY(writeBytes(picturePath, pngBytes()));

    openCollection(QStringLiteral("First"));
    QVERIFY(dragAndDrop(m_form->Image(2),
                        *browserData(Drag::SelectedText, QStringLiteral("about first"))));
    QVERIFY(dragAndDrop(m_form->Image(3), *browserData(Drag::LocalFile, picturePath)));

    openCollection(QStringLiteral("Second"));
    QCOMPARE(m_form->BaseName(), QStringLiteral("Second"));
    // The second name leaves both flags standing, so one item is still missing.
    QVERIFY(m_form->TextDone() && m_form->ImageDone() && !m_form->ZipDone());
    // The pictures do not follow the flags here: after a new name all three icons wait again,
    // although two of the items have ended.
    for (int n = 2; n <= 4; ++n)
        QCOMPARE(m_form->PictureName(n), QStringLiteral("imgOpenPutIn"));

    QVERIFY(dragAndDrop(m_form->Image(4),
                        *browserData(Drag::Link, closedAddress(QStringLiteral("/s.zip")))));
    QVERIFY(m_form->BaseName().isEmpty());
    QVERIFY(!m_form->NameSet() && !m_form->TextDone() && !m_form->ImageDone() &&
            !m_form->ZipDone());
    // Shows the closed box and not imgError, since the reset that follows the third item sets the
    // icons after the failure did.
    QCOMPARE(m_form->PictureName(4), QStringLiteral("imgClosed"));
    QVERIFY(
        m_form->LogText().endsWith(QStringLiteral("\r\n<Second>\r\n Second.zip\r\n>>>> Failure!")));
}

void tst_Form1::failureReasonStays_data()
{
    QTest::addColumn<ReasonGoneBy>("goneBy");
    QTest::newRow("double-click on FileName") << ReasonGoneBy::DoubleClick;
    QTest::newRow("the third item") << ReasonGoneBy::ThirdItem;
    QTest::newRow("a new name") << ReasonGoneBy::NewName;
    QTest::newRow("stored on a second drop") << ReasonGoneBy::StoredAgain;
}

// A failed icon says why in its tooltip while the other items are handled,
// until the collection resets or the icon waits for its item again.
void tst_Form1::failureReasonStays()
{
    // The zip fails and the text is stored, so one icon has a reason and one has none. The column
    // then picks the step that has to take the reason away.
    QFETCH(ReasonGoneBy, goneBy);
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
    openCollection(QStringLiteral("Item"));
    QVERIFY(dragAndDrop(m_form->Image(4),
                        *browserData(Drag::Link, address + QStringLiteral("/notfound"))));
    QCOMPARE(m_form->PictureName(4), QStringLiteral("imgError"));
    // The reason carries the server's status code and text, while the log says no more than that
    // the item failed.
    QCOMPARE(m_form->Image(4)->toolTip(), QStringLiteral("HTTP 404 Not Found"));
    QVERIFY(
        dragAndDrop(m_form->Image(2), *browserData(Drag::SelectedText, QStringLiteral("about"))));
    QCOMPARE(m_form->Image(2)->toolTip(), QString());
    // Handling another item must not clear the reason. Between the two items nothing resets and
    // icon 4 is not asked for a new zip.
    QCOMPARE(m_form->Image(4)->toolTip(), QStringLiteral("HTTP 404 Not Found"));
    QVERIFY(m_form->LogText().endsWith(QStringLiteral(" Item.zip\r\n>>>> Failure!\r\n"
                                                      " Item_about.txt\r\n> Succes!")));

    switch (goneBy) {
    case ReasonGoneBy::DoubleClick:
        QTest::mouseDClick(m_form->Image(1), Qt::LeftButton);
        QVERIFY(!m_form->NameSet());
        break;
    case ReasonGoneBy::ThirdItem:
        // gone.gif is never created, so the picture fails as well. As the third item it still
        // resets the collection.
        QVERIFY(
            dragAndDrop(m_form->Image(3),
                        *browserData(Drag::LocalFile, m_root->src + QStringLiteral("/gone.gif"))));
        QVERIFY(!m_form->NameSet());
        break;
    case ReasonGoneBy::NewName:
        openCollection(QStringLiteral("Next"));
        QCOMPARE(m_form->PictureName(4), QStringLiteral("imgOpenPutIn"));
        break;
    case ReasonGoneBy::StoredAgain:
        // The server answers this path with success, so the same icon goes from failed to stored
        // within one collection.
        QVERIFY(dragAndDrop(m_form->Image(4),
                            *browserData(Drag::Link, address + QStringLiteral("/ok"))));
        QCOMPARE(m_form->PictureName(4), QStringLiteral("imgSucces"));
        break;
    }
    // Looks at each item icon and not just the fourth: after the third item, icon 3 has failed
    // too, and its reason must be gone with the other.
    for (int n = 2; n <= 4; ++n)
        QCOMPARE(m_form->Image(n)->toolTip(), QString());
}

void tst_Form1::itemsRefusedWithoutName_data()
{
    QTest::addColumn<int>("icon");
    // False tests the window as it opens, true the state after a reset. Both have to refuse items
    // in the same way.
    QTest::addColumn<bool>("afterDoubleClick");

    for (int icon = 2; icon <= 4; ++icon) {
        QTest::addRow("icon %d, no name yet", icon) << icon << false;
        QTest::addRow("icon %d, after double-click", icon) << icon << true;
    }
}

void tst_Form1::itemsRefusedWithoutName()
{
    QFETCH(int, icon);
    QFETCH(bool, afterDoubleClick);

    QString logBefore = m_form->LogText();
    if (afterDoubleClick) {
        openCollection(QStringLiteral("Item"));
        QVERIFY(dragAndDrop(m_form->Image(2),
                            *browserData(Drag::SelectedText, QStringLiteral("about"))));
        logBefore = m_form->LogText();
        // A double-click on the name icon gives the collection up halfway: name and flags are
        // cleared, and the item icons close.
        QTest::mouseDClick(m_form->Image(1), Qt::LeftButton);
        QVERIFY(m_form->BaseName().isEmpty());
        QVERIFY(!m_form->NameSet() && !m_form->TextDone());
        QCOMPARE(m_form->PictureName(1), QStringLiteral("imgOpenPutIn"));
        for (int n = 2; n <= 4; ++n)
            QCOMPARE(m_form->PictureName(n), QStringLiteral("imgClosed"));
        // The reset writes no entry of its own, and the entries made before it stay.
        QCOMPARE(m_form->LogText(), logBefore);
    }
    // Taken after the reset, so it may hold the text item already stored. Giving a collection up
    // does not delete its files, and the refused drop must not add any.
    const QStringList filesBefore = QDir(m_root->dest).entryList(QDir::Files | QDir::Hidden);

    const QString picturePath = m_root->src + QStringLiteral("/p.png");
    QVERIFY(writeBytes(picturePath, pngBytes()));
    // Each icon gets data of a kind it would take in an open collection, so the missing name is
    // the only cause of the refusal.
    const auto mime = icon == 3 ? browserData(Drag::LocalFile, picturePath)
                                : browserData(Drag::SelectedText, QStringLiteral("some text"));
    // False means the drag was not let in, unlike the drops of wrongKindIgnored(), which enter and
    // are judged when they land.
    QVERIFY(!dragAndDrop(m_form->Image(icon), *mime));

    QCOMPARE(m_form->LogText(), logBefore);
    QCOMPARE(m_form->PictureName(icon), QStringLiteral("imgClosed"));
    QVERIFY(!m_form->NameSet() && !m_form->TextDone() && !m_form->ImageDone() &&
            !m_form->ZipDone());
    QCOMPARE(QDir(m_root->dest).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void tst_Form1::emptyNameKeepsFilesInDestination_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<Drag>("kind");
    // A file name in the source folder (stored there first), or an address;
    // "<closed>" stands for an address on a port that refuses connections,
    // "<served>" for the test's server, which answers with the bytes.
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<bool>("ok");

    QTest::newRow("picture file") << 3 << Drag::LocalFile << QStringLiteral("logo.gif")
                                  << QStringLiteral("logo.gif") << true;
    QTest::newRow("zip link") << 4 << Drag::Link << QStringLiteral("<served>/files/code.zip")
                              << QStringLiteral("code.zip") << true;
    QTest::newRow("picture address")
        << 3 << Drag::Picture << QStringLiteral("<closed>/img/shot.png?size=2")
        << QStringLiteral("shot.png") << false;
    QTest::newRow("zip address with encoded separators")
        << 4 << Drag::Link << QStringLiteral("<closed>/a/..%2F..%2Fescape.zip")
        << QStringLiteral("escape.zip") << false;
    QTest::newRow("zip address ending in a separator")
        << 4 << Drag::Link << QStringLiteral("<closed>/downloads/") << QStringLiteral("127.0.0.1")
        << false;
    QTest::newRow("zip address ending in a parent step")
        << 4 << Drag::Link << QStringLiteral("<closed>/downloads/..") << QStringLiteral("127.0.0.1")
        << false;
    QTest::newRow("zip text with backslashes")
        << 4 << Drag::SelectedText << QStringLiteral("..\\..\\outside.zip")
        << QStringLiteral("outside.zip") << false;
    // Decoded, these would be control characters in the file name and, with a
    // line break, a forged line in the log.
    QTest::newRow("zip address with encoded control characters")
        << 4 << Drag::Link << QStringLiteral("<closed>/a%0Ab%1Bc%7F.zip")
        << QStringLiteral("abc.zip") << false;
    QTest::newRow("zip address forging a log line")
        << 4 << Drag::Link << QStringLiteral("<closed>/x%0D%0A%3E%20Succes!")
        << QStringLiteral("x> Succes!") << false;
    QTest::newRow("picture address whose cleaned segment is a parent step")
        << 3 << Drag::Picture << QStringLiteral("<closed>/img/.%09.") << QStringLiteral("127.0.0.1")
        << false;
    QTest::newRow("zip address with Unicode line breaks and C1 controls")
        << 4 << Drag::Link
        << QStringLiteral("<closed>/a%E2%80%A8b%E2%80%A9c%C2%85d%C2%9Be%C2%80f.zip")
        << QStringLiteral("abcdef.zip") << false;
    QTest::newRow("picture file with Unicode line breaks in its name")
        << 3 << Drag::LocalFile << QStringLiteral("lo\u2028go\u0085\u2029.gif")
        << QStringLiteral("logo.gif") << true;
    QTest::newRow("picture file with control characters in its name")
        << 3 << Drag::LocalFile << QStringLiteral("lo\x01go\r\n.gif") << QStringLiteral("logo.gif")
        << true;
    // Shown raw, U+202E makes "piz.exe" read "exe.zip", "gnp.exe" "exe.png".
    QTest::newRow("zip address with an encoded right-to-left override")
        << 4 << Drag::Link << QStringLiteral("<served>/files/%E2%80%AEpiz.exe")
        << QStringLiteral("piz.exe") << true;
    QTest::newRow("picture file named with a right-to-left override")
        << 3 << Drag::LocalFile << QStringLiteral("\u202Egnp.exe") << QStringLiteral("gnp.exe")
        << true;
    QTest::newRow("picture file with bidi isolates and zero-width characters in its name")
        << 3 << Drag::LocalFile << QStringLiteral("\u2067lo\u200Dgo\u2069\uFEFF.gif")
        << QStringLiteral("logo.gif") << true;
    QTest::newRow("picture file named decomposed, stored composed")
        << 3 << Drag::LocalFile << QStringLiteral("Cafe\u0301.gif")
        << QStringLiteral("Caf\u00E9.gif") << true;
    QTest::newRow("zip address of format characters only")
        << 4 << Drag::Link << QStringLiteral("<closed>/files/%E2%80%8B%E2%80%AE")
        << QStringLiteral("127.0.0.1") << false;
    // A bare suffix would be a hidden file.
    QTest::newRow("picture bytes alone")
        << 3 << Drag::PictureBytes << QString() << QStringLiteral("picture.png") << true;
}

void tst_Form1::emptyNameKeepsFilesInDestination()
{
    QFETCH(int, icon);
    QFETCH(Drag, kind);
    QFETCH(QString, payload);
    QFETCH(QString, itemName);
    QFETCH(bool, ok);

    const QByteArray bytes = kind == Drag::PictureBytes ? pngBytes() : "the source's bytes";
    if (payload.startsWith(QLatin1String("<closed>"))) {
        payload.replace(QStringLiteral("<closed>"), closedAddress(QString()));
    } else if (payload.startsWith(QLatin1String("<served>"))) {
        payload = servedAddress(payload.mid(int(qstrlen("<served>"))), bytes);
    } else if (kind != Drag::SelectedText && kind != Drag::PictureBytes) {
        const QString path = m_root->src + u'/' + payload;
        QVERIFY(writeBytes(path, bytes));
        payload = kind == Drag::Link ? QUrl::fromLocalFile(path).toString() : path;
    }

    // Forbidden characters, a word in Cyrillic and format characters only:
    // the name cleans to nothing.
    openCollection(QStringLiteral(" <>?*\u041F\u0440\u043E\u0435\u043A\u0442\u202E\u200B "));
    QVERIFY(m_form->BaseName().isEmpty());
    const QString logBefore = m_form->LogText();
    QVERIFY(dragAndDrop(m_form->Image(icon), *browserData(kind, payload, bytes)));

    QCOMPARE(m_form->LogText(),
             logBefore + crlf + u' ' + itemName + crlf +
                 (ok ? QStringLiteral("> Succes!") : QStringLiteral(">>>> Failure!")));
    const QStringList expectedFiles = ok ? QStringList{itemName} : QStringList();
    QCOMPARE(QDir(m_root->dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             expectedFiles);
    if (ok)
        QCOMPARE(readAll(m_root->dest + u'/' + itemName), bytes);
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("dest"), QStringLiteral("src")}));
}

void tst_Form1::dotNameKeepsFilesInDestination_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baseName");
    // Dropped on icon 2 (Text: the text) or 3 (Image: a picture file under
    // the source folder, whose last four characters may hold a separator).
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("itemName");
    // A link planted in the destination under the base name, to a folder
    // beside it that holds a file named like the suffix's last part.
    QTest::addColumn<bool>("plantLink");

    // A name of full stops only is no name: no hidden items.
    QTest::newRow("two dots, then a separator")
        << QStringLiteral("..") << QString() << 3 << QStringLiteral("pics/abc")
        << QStringLiteral("abc") << false;
    // The name is dots only and counts as none, so the item is called after the last segment,
    // "ab", and not after the last four characters "./ab".
    QTest::newRow("one dot, then a dot and a separator")
        << QStringLiteral(".") << QString() << 3 << QStringLiteral("x./ab") << QStringLiteral("ab")
        << false;
    QTest::newRow("three dots, text")
        << QStringLiteral("...") << QString() << 2 << QStringLiteral("words")
        << QStringLiteral("_about.txt") << false;
    QTest::newRow("one dot, text")
        << QStringLiteral(".") << QString() << 2 << QStringLiteral("words")
        << QStringLiteral("_about.txt") << false;
    // The separator is removed as a forbidden character of a name is.
    QTest::newRow("a separator in the taken suffix")
        << QStringLiteral("Item") << QStringLiteral("Item") << 3 << QStringLiteral("pics/abc")
        << QStringLiteral("Itemabc") << false;
    // "./ab" loses its slash only. The dot is allowed and stays, which gives Item.ab.
    QTest::newRow("a dot and a separator in the taken suffix")
        << QStringLiteral("Item") << QStringLiteral("Item") << 3 << QStringLiteral("x./ab")
        << QStringLiteral("Item.ab") << false;
    // If the separator were kept, the path dest/Item/abc would follow the link and overwrite the
    // file outside.
    QTest::newRow("a link named like the item's parent")
        << QStringLiteral("Item") << QStringLiteral("Item") << 3 << QStringLiteral("pics/abc")
        << QStringLiteral("Itemabc") << true;
}

// Every item is one file directly in the destination, and nothing outside it
// is created or changed.
void tst_Form1::dotNameKeepsFilesInDestination()
{
    QFETCH(QString, name);
    QFETCH(QString, baseName);
    QFETCH(int, icon);
    QFETCH(QString, payload);
    QFETCH(QString, itemName);
    QFETCH(bool, plantLink);

    // The values for a text item: the payload itself, with the closing line break that is added on
    // storing. Icon 3 replaces both this and the drag data below.
    QByteArray stored = payload.toUtf8() + "\r\n";
    auto mime = browserData(Drag::SelectedText, payload);
    if (icon == 3) {
        const QString path = m_root->src + u'/' + payload;
        // Payloads such as "pics/abc" lie in a folder of their own, which has to exist before the
        // file can be written.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        stored = pngBytes();
        QVERIFY(writeBytes(path, stored));
        mime = browserData(Drag::LocalFile, path);
    }
    QStringList rootEntries{QStringLiteral("dest"), QStringLiteral("src")};
    const QString outside = m_root->filePath(QStringLiteral("outside"));
    // Named like the payload's last part, "abc", since that is the file a path through the link
    // would reach.
    const QString outsideFile = outside + u'/' + QFileInfo(payload).fileName();
    if (plantLink) {
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeBytes(outsideFile, kEarlier));
        // The link's target is relative and is resolved from the folder the link stands in, so it
        // leads from the destination to the folder beside it.
        QVERIFY(QFile::link(QStringLiteral("../outside"), m_root->dest + u'/' + baseName));
        rootEntries.insert(1, QStringLiteral("outside"));
    }
    QStringList destEntries{itemName};
    if (plantLink)
        destEntries << baseName;
    // Brings the list into the order entryList() returns: "Item", the link, before "Itemabc".
    destEntries.sort();

    openCollection(name);
    QCOMPARE(m_form->BaseName(), baseName);
    const QString logBefore = m_form->LogText();
    QVERIFY(dragAndDrop(m_form->Image(icon), *mime));

    QCOMPARE(m_form->LogText(),
             logBefore + crlf + u' ' + itemName + crlf + QStringLiteral("> Succes!"));
    QCOMPARE(m_form->PictureName(icon), QStringLiteral("imgSucces"));
    QCOMPARE(QDir(m_root->dest).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             destEntries);
    QCOMPARE(readAll(m_root->dest + u'/' + itemName), stored);
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             rootEntries);
    // The folder behind the link must hold the planted file alone, with its old content: neither a
    // new file nor an overwritten one.
    if (plantLink) {
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(payload).fileName()});
        QCOMPARE(readAll(outsideFile), kEarlier);
    }
}

void tst_Form1::staleTemporariesRemovedAtStart_data()
{
    // An entry in the destination before the window starts: its name
    // ("{ended}" the id of a process that has ended, "{alive}" that of this
    // test, "{machine}" what names this machine and process namespace),
    // whether it is a "file", a "link" or a "folder", and whether the start
    // leaves it there.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("kept");

    const QString file = QStringLiteral("file");
    QTest::newRow("temporary of an ended process")
        << ".Item.zip.vantrel-partial-{machine}-{ended}-a1B2c3" << file << false;
    QTest::newRow("temporary with a long name cut short, of an ended process")
        << "." + QString(64, u'n') + ".vantrel-partial-{machine}-{ended}-zzzzzz" << file << false;
    QTest::newRow("temporary of a running process")
        << ".Item.zip.vantrel-partial-{machine}-{alive}-a1B2c3" << file << true;
    QTest::newRow("link named like a temporary of an ended process")
        << ".Item.zip.vantrel-partial-{machine}-{ended}-a1B2c3"
        << "link" << true;
    QTest::newRow("folder named like a temporary of an ended process")
        << ".Item.zip.vantrel-partial-{machine}-{ended}-a1B2c3"
        << "folder" << true;
    QTest::newRow("not hidden") << "Item.zip.vantrel-partial-{machine}-{ended}-a1B2c3" << file
                                << true;
    QTest::newRow("no process id")
        << ".Item.zip.vantrel-partial-{machine}-x-a1B2c3" << file << true;
    QTest::newRow("no random part")
        << ".Item.zip.vantrel-partial-{machine}-{ended}" << file << true;
    // Process ids of other machines and namespaces say nothing here.
    QTest::newRow("temporary of another machine")
        << ".Item.zip.vantrel-partial-0123456789ab-{ended}-a1B2c3" << file << true;
    QTest::newRow("temporary without a machine, as earlier versions named them")
        << ".Item.zip.vantrel-partial-{ended}-a1B2c3" << file << true;
    QTest::newRow("an item of its own") << "Item.zip" << file << true;
}

// The start removes what earlier runs that were killed halfway through an
// item left in the destination, and nothing else.
void tst_Form1::staleTemporariesRemovedAtStart()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, kept);
    m_form.reset();

    QProcess ended;
    ended.start(QStringLiteral("true"));
    QVERIFY(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    // What this machine is called in a temporary's name, as a named one shows.
    QString machine;
    {
        vbase::SetNamedTemporariesForTests(true);
        const auto unnamedAgain = qScopeGuard([] { vbase::SetNamedTemporariesForTests(false); });
        vbase::AtomicFile probe(m_root->dest + QStringLiteral("/probe"));
        QVERIFY(probe.open());
        const QStringList made = QDir(m_root->dest).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(made.size(), 1);
        machine = made.first().section(u'-', 2, 2);
    }
    const auto fill = [&](QString text) {
        return text.replace(QLatin1String("{ended}"), QString::number(endedPid))
            .replace(QLatin1String("{alive}"), QString::number(QCoreApplication::applicationPid()))
            .replace(QLatin1String("{machine}"), machine);
    };
    name = fill(name);
    const QString path = m_root->dest + u'/' + name;
    // Gone once the window has looked through the folder.
    const QString removedFirst =
        fill(QStringLiteral(".First.zip.vantrel-partial-{machine}-{ended}-a1B2c3"));
    QVERIFY(writeBytes(m_root->dest + u'/' + removedFirst, "partial"));
    if (kind == QLatin1String("file"))
        QVERIFY(writeBytes(path, "partial"));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(QStringLiteral("../src"), path));
    else
        QVERIFY(QDir().mkpath(path));

    m_form =
        droptest::openNaming(m_root->dest, m_settings->filePath(QStringLiteral("Vantrel.ini")));
    QVERIFY(m_form);
    QTRY_VERIFY(!QFileInfo::exists(m_root->dest + u'/' + removedFirst));
    QTRY_COMPARE(
        QDir(m_root->dest)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
        kept ? QStringList{name} : QStringList());
    QVERIFY(QFileInfo::exists(m_root->src));
}

void tst_Form1::destinationWarning_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<Drag>("kind");
    QTest::addColumn<QString>("payload");
    // The log text the drop appends; empty when the drop changes nothing.
    QTest::addColumn<QString>("logged");

    // The missing destination is only a warning for a name: the box comes up and the name is taken
    // all the same.
    QTest::newRow("name") << 1 << Drag::SelectedText << QStringLiteral("Next One")
                          << QStringLiteral("\r\n<Next_One>");
    QTest::newRow("wrong kind on FileName")
        << 1 << Drag::UrlsOnly << QStringLiteral("http://example.invalid/") << QString();
    QTest::newRow("wrong kind on Image")
        << 3 << Drag::SelectedText << QStringLiteral("words") << QString();
    QTest::newRow("file on Zip") << 4 << Drag::ManagedFile << QStringLiteral("/srv/drops/code.zip")
                                 << QString();
    // The zip is tried after the warning and logged as a failure, so the box does not replace the
    // entry in the log.
    QTest::newRow("zip") << 4 << Drag::Link << QStringLiteral("<closed>/w.zip")
                         << QStringLiteral("\r\n Item.zip\r\n>>>> Failure!");
}

void tst_Form1::destinationWarning()
{
    QFETCH(int, icon);
    QFETCH(Drag, kind);
    QFETCH(QString, payload);
    QFETCH(QString, logged);

    payload.replace(QStringLiteral("<closed>"), closedAddress(QString()));
    m_form->setDestinationPath(QString());
    // Dropping the name brings up the warning too, since the destination is already empty. The
    // record is cleared so that the next drop's box is counted alone.
    if (icon != 1) {
        openCollection(QStringLiteral("Item"));
        m_boxes->seen.clear();
    }
    const QString logBefore = m_form->LogText();
    const QString nameBefore = m_form->BaseName();

    QVERIFY(dragAndDrop(m_form->Image(icon), *browserData(kind, payload)));

    // One box for each drop, even when the dropped data turns out to be of the wrong kind and
    // nothing else happens.
    QCOMPARE(m_boxes->seen.size(), 1);
    const MessageBoxWatcher::Seen &box = m_boxes->seen.first();
    QCOMPARE(box.title, QStringLiteral("Vantrel"));
    QCOMPARE(box.text, QStringLiteral("No destination path available..."));
    QCOMPARE(box.buttons, 1);
    QVERIFY(box.okButton);
    QCOMPARE(m_form->LogText(), logBefore + logged);
    if (logged.isEmpty()) {
        QCOMPARE(m_form->BaseName(), nameBefore);
        // On icon 1 the wrong kind leaves the collection unopened; for the other icons the name
        // given above is still there.
        QCOMPARE(m_form->NameSet(), icon != 1);
        QVERIFY(!m_form->ImageDone());
        QVERIFY(!m_form->ZipDone());
        QVERIFY(!m_form->ItemRunning());
    }
}

void tst_Form1::itemEndedDuringFetch_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("itemName");
    QTest::addColumn<EndBy>("end");

    QTest::newRow("zip, Cancel") << 4 << "My_Project.zip" << EndBy::CancelButton;
    QTest::newRow("zip, progress window closed")
        << 4 << "My_Project.zip" << EndBy::ClosingProgressWindow;
    QTest::newRow("zip, strip closed") << 4 << "My_Project.zip" << EndBy::ClosingStrip;
    QTest::newRow("zip, Exit clicked") << 4 << "My_Project.zip" << EndBy::ExitCommand;
    // The picture takes the address's last four characters.
    QTest::newRow("picture, Cancel") << 3 << "My_Projectslow" << EndBy::CancelButton;
}

// A server that trickles: the drop is answered at once, the fetch runs while
// the strip takes nothing else, the progress window comes up, and every way
// of ending it early is a failure that keeps the earlier file.
void tst_Form1::itemEndedDuringFetch()
{
    QFETCH(int, icon);
    QFETCH(QString, itemName);
    QFETCH(EndBy, end);
    openCollection(QStringLiteral("My Project"));
    const QString target = m_root->dest + u'/' + itemName;
    QVERIFY(writeBytes(target, kEarlier));
    const QStringList before = QDir(m_root->dest).entryList(QDir::AllEntries | QDir::Hidden);
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow").arg(m_server->port());
    QSignalSpy ended(m_form.get(), &Form1::itemEnded);

    const Answer answer = dragWithoutWaiting(m_form->Image(icon), *browserData(Drag::Link, slow));
    QVERIFY(answer.dropped);
    QVERIFY(m_form->ItemRunning());
    QCOMPARE(m_form->PictureName(icon), QStringLiteral("imgClosed"));
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Nothing else is taken meanwhile: no drop on any icon, no reset.
    for (int n = 1; n <= 4; ++n) {
        QVERIFY2(!dragWithoutWaiting(m_form->Image(n), *browserData(Drag::Link, slow)).entered,
                 qPrintable(QString::number(n)));
    }
    QTest::mouseDClick(m_form->Image(1), Qt::LeftButton);
    QVERIFY(m_form->NameSet());

    if (end == EndBy::ExitCommand) {
        // Clicked before the progress window blocks the strip.
        QVERIFY(m_form->cmd(3));
        clickInMiddle(*m_form->cmd(3));
        // Ended and logged before the command went on.
        QCOMPARE(ended.count(), 1);
        // Exit then went its whole way: dl.log holds the failure, the
        // window is unloaded with its settings written.
        const QString settings = m_settings->filePath(QStringLiteral("Vantrel.ini"));
        QFile log(m_settings->filePath(QStringLiteral("dl.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().endsWith(">>>> Failure!\r\n"));
        QVERIFY(!m_form->isVisible());
        QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"), settings),
                 QString::number(m_form->Left()));
        QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), settings),
                 m_root->dest);
    } else {
        ProgressWindow *window = nullptr;
        QTRY_VERIFY((window = m_form->findChild<ProgressWindow *>()) && window->isVisible());
        QVERIFY(window->isModal());
        QCOMPARE(window->shownName(), itemName);
        QVERIFY(ended.isEmpty());
        // What a screen reader hears of the icon once the window has gone
        // and the focus is back on the strip.
        QString heardAfterWindow;
        connect(window, &QObject::destroyed, this,
                [&] { heardAfterWindow = m_form->Image(icon)->accessibleDescription(); });

        switch (end) {
        case EndBy::CancelButton:
            QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
            QTRY_COMPARE(heardAfterWindow, QStringLiteral("failed: cancelled"));
            break;
        case EndBy::ClosingProgressWindow:
            // The window stays until the transfer has ended.
            QVERIFY(!window->close());
            QTRY_COMPARE(heardAfterWindow, QStringLiteral("failed: cancelled"));
            break;
        case EndBy::ClosingStrip: {
            const QString settings = m_settings->filePath(QStringLiteral("Vantrel.ini"));
            QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"), settings),
                     QStringLiteral("<no value>"));
            QVERIFY(m_form->close());
            // Ended and logged before the window went, which wrote its settings.
            QVERIFY(!m_form->isVisible());
            QCOMPARE(ended.count(), 1);
            QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"), settings),
                     QString::number(m_form->Left()));
            QCOMPARE(ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), settings),
                     m_root->dest);
            break;
        }
        case EndBy::ExitCommand:
            break;
        }
    }
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!m_form->ItemRunning());
    QVERIFY(!m_form->findChild<ProgressWindow *>());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(m_form->PictureName(icon), QStringLiteral("imgError"));
    QVERIFY(m_form->LogText().endsWith(crlf + u' ' + itemName + crlf +
                                       QStringLiteral(">>>> Failure!")));
    QVERIFY(icon == 4 ? m_form->ZipDone() : m_form->ImageDone());
    QCOMPARE(readAll(target), kEarlier);
    QCOMPARE(QDir(m_root->dest).entryList(QDir::AllEntries | QDir::Hidden), before);
}

void tst_Form1::commandsWaitForFetch_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("window"); // what the command opens, when it runs
    QTest::addColumn<Press>("how");

    const struct
    {
        int index;
        const char *name;
        const char *window;
    } commands[] = {
        {0, "HowTo + About", "Form2"},
        {1, "Destination path", "QFileDialog"},
        {2, "Show log", ""},
    };
    for (const auto &command : commands) {
        QTest::addRow("%s, clicked", command.name)
            << command.index << command.window << Press::Click;
        QTest::addRow("%s, Space", command.name) << command.index << command.window << Press::Space;
        QTest::addRow("%s, Return", command.name)
            << command.index << command.window << Press::Return;
    }
}

// While an item is fetched any command but Exit is disabled: its action and
// its button, which a click or a key then does not press; once the fetch has
// ended, the same press runs the command.
void tst_Form1::commandsWaitForFetch()
{
    QFETCH(int, index);
    QFETCH(QString, window);
    QFETCH(Press, how);
    openCollection(QStringLiteral("My Project"));
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow").arg(m_server->port());
    QVERIFY(dragWithoutWaiting(m_form->Image(4), *browserData(Drag::Link, slow)).dropped);
    QVERIFY(m_form->ItemRunning());
    QVERIFY(m_form->cmd(index));
    const QString log = m_form->LogText();
    const CommandWindowWatcher windows;
    const auto enabled = [this](int i) {
        return m_form->actions().at(i)->isEnabled() && m_form->cmd(i)->control()->isEnabled();
    };
    QVERIFY(!enabled(index));
    QVERIFY(enabled(3));

    // Pressed before the progress window blocks the strip.
    press(*m_form->cmd(index), how);
    m_form->actions().at(index)->trigger();
    QVERIFY(m_form->ItemRunning());
    QCOMPARE(windows.seen, QStringList());
    QCOMPARE(m_form->LogText(), log);
    QVERIFY(!m_form->LogShown());
    QCOMPARE(m_form->DestinationPath(), m_root->dest);

    m_form->CancelItem();
    QVERIFY(!m_form->ItemRunning());
    QVERIFY(enabled(index));
    press(*m_form->cmd(index), how);
    QCOMPARE(windows.seen, window.isEmpty() ? QStringList() : QStringList{window});
    QCOMPARE(m_form->LogShown(), index == 2);
}

void tst_Form1::missingControlLibrary_data()
{
    // What lies beside the program in place of Fadewell; empty: nothing.
    QTest::addColumn<QByteArray>("library");
    // The file the one line names.
    QTest::addColumn<QString>("named");
    QTest::newRow("no library") << QByteArray() << "Fadewell";
    QTest::newRow("a file that is no library")
        << QByteArray("not a shared object") << "libFadewell.so";
}

void tst_Form1::missingControlLibrary()
{
    QFETCH(QByteArray, library);
    QFETCH(QString, named);

    // No Fadewell beside the program to create the buttons with.
    const QTemporaryDir empty;
    QVERIFY(empty.isValid());
    if (!library.isEmpty())
        QVERIFY(writeBytes(empty.filePath(QStringLiteral("libFadewell.so")), library));
    Form1Setup setup;
    setup.settingsFile = m_settings->filePath(QStringLiteral("Vantrel.ini"));
    setup.activator =
        tk::Activator(empty.filePath(QStringLiteral("components.json")), empty.path());
    m_form.reset();
    // One line, naming what is missing and where it was looked for.
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^Vantrel: cannot create cmd\\(0\\), cmd\\(1\\), "
                                          "cmd\\(2\\), cmd\\(3\\): [^\n]*") +
                           QRegularExpression::escape(empty.filePath(named)) +
                           QStringLiteral("[^\n]*$")));
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^Vantrel")));
    m_form = std::make_unique<Form1>(std::move(setup));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    // The strip opens as usual, the buttons' places held for them, and the
    // description comes back as it was stored, so writing it loses nothing.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!m_form->cmd(i));
    QCOMPARE(m_form->PlaceOf(QStringLiteral("cmd"), 3), (Place{0, 1730, 2625, 285}));
    QCOMPARE(m_form->PlaceOf(QStringLiteral("Text2")).top, 2305);
    const vbase::Result<tk::WindowDescription> stored =
        tk::LoadWindowDescription(QStringLiteral(":/Form1.json"));
    QVERIFY(stored);
    QCOMPARE(m_form->Describe(), *stored);
    QCOMPARE(m_form->DestinationPath(), m_root->dest);

    // Its drops and its arrow work.
    openCollection(QStringLiteral("Still Works"));
    QVERIFY(dragAndDrop(m_form->Image(2),
                        *browserData(Drag::SelectedText, QStringLiteral("about it"))));
    QCOMPARE(readAll(m_root->dest + QStringLiteral("/Still_Works_about.txt")),
             QByteArray("about it\r\n"));
    QTest::mouseClick(m_form->findChild<QWidget *>(QStringLiteral("Image5")), Qt::LeftButton);
    QVERIFY(m_form->Expanded());
    QCOMPARE(m_form->Height(), 2020);
}

// Starts a QApplication for the run, which the windows, drags and clicks here depend on.
QTEST_MAIN(tst_Form1)
#include "tst_Form1.moc"
