#include "Form1.h"

#include "CommandColumn.h"
#include "DropIcon.h"
#include "DropStrip.h"
#include "FailureReason.h"
#include "Form2.h"
#include "ItemDownload.h"
#include "LogPane.h"
#include "StripLayout.h"
#include "WorkbenchAccessible.h"
#include "modApiFileHandle.h"
#include "modIniFile.h"
#include "modSaveTextFile.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

const QColor windowColour(50, 110, 160);

// The usual file suffix of the picture format of bytes, such as "png";
// empty when the bytes are no picture.
QString pictureSuffix(const QByteArray &bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (type.name().startsWith(QLatin1String("image/")) && !type.preferredSuffix().isEmpty())
        return type.preferredSuffix();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QString::fromLatin1(QImageReader::imageFormat(&buffer)).toLower();
}

// The drop icon of item.
int iconOf(CollectionItem item)
{
    switch (item) {
    case CollectionItem::Text:
        return 2;
    case CollectionItem::Image:
        return 3;
    case CollectionItem::Zip:
        break;
    }
    return 4;
}

// What a failed item's icon and the error output say of the failure.
QString reasonText(const FailureReason &failure)
{
    return failure.text.isEmpty() ? QStringLiteral("failed") : failure.text;
}

// A name for one line of the error output: a dropped text can make an item's
// name a megabyte long, of which the ends say enough.
QString shortenedName(const QString &name)
{
    constexpr qsizetype kEnd = 100;
    if (name.size() <= 2 * kEnd + 1)
        return name;
    return name.left(kEnd) + QChar(0x2026) + name.right(kEnd);
}

} // namespace

Form1::Form1(QWidget *parent) : Form1(Form1Setup(), parent) {}

Form1::Form1(Form1Setup setup, QWidget *parent)
    : QWidget(parent), settingsFile(setup.settingsFile.isEmpty()
                                        ? ProgramFile(IniFilePath())
                                        : ProgramFilePlace{setup.settingsFile, setup.settingsFile}),
      programFolder(setup.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                  : setup.programFolder),
      endProgram(std::move(setup.endProgram))
{
    // The pictures live in a static library, whose resources the linker keeps
    // only when something refers to them.
    Q_INIT_RESOURCE(vantrel);
    buildControls();
    buildWindowControls(setup);
    startUp();
}

void Form1::buildControls()
{
    setWindowTitle(QStringLiteral("Vorla-Downloader"));
    // Only the drop icons take drops.
    setAcceptDrops(false);

    QPalette windowPalette = palette();
    const QColor captionColour = windowPalette.color(QPalette::HighlightedText);
    windowPalette.setColor(QPalette::Window, windowColour);
    windowPalette.setColor(QPalette::Base, windowColour);
    windowPalette.setColor(QPalette::WindowText, captionColour);
    windowPalette.setColor(QPalette::Text, captionColour);
    setPalette(windowPalette);
    setAutoFillBackground(true);

    InstallWorkbenchAccessibility();
    strip = std::make_unique<DropStrip>(this);
    for (int n = 1; n <= 4; ++n) {
        DropIcon *icon = Image(n);
        connect(icon, &DropIcon::changed, this, [this, icon] { describeIcon(icon); });
        describeIcon(icon);
    }
    logPane = std::make_unique<LogPane>(this);

    connect(Image(1), &DropIcon::dropped, this, &Form1::dropName);
    connect(Image(2), &DropIcon::dropped, this, &Form1::dropText);
    connect(Image(3), &DropIcon::dropped, this, &Form1::dropImage);
    connect(Image(4), &DropIcon::dropped, this, &Form1::dropZip);
    connect(Image(1), &DropIcon::doubleClicked, this, &Form1::ResetCollection);
}

// While an item is fetched the icons refuse every drag on entry, so the
// cursor shows it, and ignore double-clicks; presses and moves still drag
// the window.
bool Form1::refusedWhileFetching(QObject *watched, QEvent *event)
{
    if (strip->iconNumber(watched) == 0 || !ItemRunning())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        static_cast<QDropEvent *>(event)->ignore();
        return true;
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

void Form1::CancelItem()
{
    if (itemDownload)
        itemDownload->cancelAndWait();
}

// A command does not start while an item is fetched, except Exit, which ends
// the fetch first so that the log it saves holds the item's failure.
void Form1::startCommand(int index)
{
    constexpr int exitCommand = 3;
    if (index == exitCommand)
        CancelItem();
    else if (ItemRunning())
        return;
    cmd_Click(index);
}

void Form1::setDestinationPath(const QString &path)
{
    if (path == destinationPath)
        return;
    destinationPath = path;
}

const QString &Form1::LogText() const
{
    return logPane->text();
}

void Form1::AppendLog(const QString &text)
{
    logPane->append(text);
}

void Form1::ResetCollection()
{
    collection.reset();
    strip->showNoCollection();
}

DropIcon *Form1::Image(int n) const
{
    return strip->icon(n);
}

QString Form1::PictureName(int n) const
{
    return strip->pictureName(n);
}

void Form1::describeIcon(DropIcon *icon)
{
    const int n = strip->iconNumber(icon);
    if (n == 0)
        return;
    const QString words = DropIconStateWords(PictureName(n), icon->letsDragsIn(),
                                             collection.baseName(), icon->toolTip());
    // Each change is announced to a screen reader: only real ones.
    if (words != icon->accessibleDescription())
        icon->setAccessibleDescription(words);
}

// Every drop begins with this, before it looks at what was dropped. After the
// warning the drop goes on, and its paths then begin with the separator.
void Form1::warnIfNoDestination()
{
    if (!destinationPath.isEmpty())
        return;
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("No destination path available..."), QMessageBox::Ok, this);
    box.exec();
}

void Form1::dropName(const DropData &data)
{
    warnIfNoDestination();
    if (!data.hasText)
        return;
    const QString entry = collection.takeName(data.text);
    strip->showCollectionOpen();
    AppendLog(entry);
    // Its picture may be the same as before, the name is not.
    describeIcon(Image(1));
}

void Form1::dropText(const DropData &data)
{
    warnIfNoDestination();
    if (!data.hasText)
        return;
    text1Content = data.text;
    strip->showHandling(2);
    const QString itemName = collection.textItemName();
    FailureReason failure;
    const bool ok = SaveTextFile(text1Content, Collection::itemPath(destinationPath, itemName),
                                 tk::LinkAtTarget::Replace, &failure);
    endItem(CollectionItem::Text, itemName, ok, failure);
}

void Form1::dropImage(const DropData &data)
{
    warnIfNoDestination();
    // A picture dragged from a browser arrives as its address; its bytes are
    // stored only when no address came with them.
    const bool bytesOnly = !data.hasUrls && !data.pictureBytes.isEmpty();
    const QString suffix = bytesOnly ? pictureSuffix(data.pictureBytes) : QString();
    if (!data.hasUrls && suffix.isEmpty())
        return;

    QString itemName;
    bool ok = false;
    FailureReason failure;
    if (bytesOnly) {
        strip->showHandling(3);
        itemName = collection.pictureBytesItemName(suffix);
        ok = SaveBytesFile(data.pictureBytes, Collection::itemPath(destinationPath, itemName),
                           tk::LinkAtTarget::Replace, &failure);
    } else {
        QString source;
        if (!data.urls.isEmpty()) {
            const QUrl &first = data.urls.first();
            // A file: URL naming a host (localhost too) goes to Get_File as it
            // stands, which knows which hosts are this machine; as a local path
            // it would become "//host/...", a local folder on this system.
            source = first.isLocalFile() && first.host().isEmpty()
                         ? first.toLocalFile()
                         : first.toString(QUrl::FullyEncoded);
            strip->showHandling(3);
        }
        itemName = collection.imageItemName(source);
        if (!Collection::itemPath(destinationPath, itemName).isEmpty()) {
            fetchItem(CollectionItem::Image, source, itemName);
            return;
        }
        failure = {FailureKind::Target, QStringLiteral("no usable file name")};
    }
    endItem(CollectionItem::Image, itemName, ok, failure);
}

void Form1::dropZip(const DropData &data)
{
    warnIfNoDestination();
    // A file manager offers a file as a URL list of file: URLs with text
    // beside it, a browser a link the same way: a file is no link, whatever
    // text comes with it.
    const bool files = std::any_of(data.urls.cbegin(), data.urls.cend(),
                                   [](const QUrl &url) { return url.isLocalFile(); });
    if (!data.hasText || files)
        return;
    const QString &source = data.text;
    strip->showHandling(4);
    const QString itemName = collection.zipItemName(source);
    fetchItem(CollectionItem::Zip, source, itemName);
}

// The drop returns at once; the item ends when the fetch does.
void Form1::fetchItem(CollectionItem item, const QString &source, const QString &itemName)
{
    itemDownload =
        new ItemDownload(source, Collection::itemPath(destinationPath, itemName), itemName, this);
    connect(itemDownload, &ItemDownload::finished, this, [this, item, itemName](bool ok) {
        const FailureReason failure = itemDownload->failure();
        // Deleted later: the item is still emitting.
        itemDownload->deleteLater();
        itemDownload = nullptr;
        endItem(item, itemName, ok, failure);
    });
    itemDownload->start();
}

void Form1::endItem(CollectionItem item, const QString &itemName, bool ok,
                    const FailureReason &failure)
{
    const QString reason = ok ? QString() : reasonText(failure);
    strip->showEnded(iconOf(item), ok, reason);
    if (!ok)
        qWarning("Vantrel: %s: %s", qUtf8Printable(shortenedName(itemName)),
                 qUtf8Printable(reason));
    bool completed = false;
    AppendLog(collection.endItem(item, itemName, ok, &completed));
    if (completed)
        ResetCollection();
    emit itemEnded();
}

// ---- Commands --------------------------------------------------------------

namespace {

// The command buttons' indices.
enum Command : int
{
    HowToAbout = 0,
    Destination = 1,
    ShowLog = 2,
    Exit = 3,
};

// Ends the process now, without returning to the event loop: no later event
// runs, and no static object is torn down under a running application. The
// log and the settings are on disk by now, each closed and renamed into place.
[[noreturn]] void endProcessNow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    std::fflush(nullptr);
    std::quick_exit(0);
}

} // namespace

void Form1::cmd_Click(int index)
{
    switch (index) {
    case HowToAbout:
        showAbout();
        break;
    case Destination:
        chooseDestination();
        break;
    case ShowLog:
        toggleLog();
        break;
    case Exit:
        exitProgram();
        break;
    default:
        break;
    }
}

// Modal to this window; returns once the About window is closed.
void Form1::showAbout()
{
    Form2::ShowModal(this, palette().color(QPalette::Window));
}

void Form1::chooseDestination()
{
    const QString startFolder =
        destinationPath.isEmpty() ? QDir::toNativeSeparators(programFolder) : destinationPath;
    const QString prompt = QStringLiteral("The destination folder is currently set to: ") +
                           startFolder + QStringLiteral(". Choose your new destination folder!");
    const QString chosen = BrowseForFolder(this, prompt, startFolder);
    // Cancelled, or nothing with a path: the destination stays.
    if (!chosen.isEmpty())
        setDestinationPath(chosen);
    // Right after whatever the log ends with: after a drop entry, which has no
    // closing line break, this continues its last line.
    AppendLog(Collection::destinationLogText(destinationPath));
    commands->showDestination(destinationPath);
    // The settings file gets the destination when the window unloads.
}

void Form1::exitProgram()
{
    // Beside the executable, or in the user's configuration folder when the
    // program's folder takes no files. The user's own file: a link under its
    // name is followed. A failure is silent; the program ends all the same.
    SaveTextFile(logPane->text(), ProgramFile(programFolder + QStringLiteral("/dl.log")).writeTo,
                 tk::LinkAtTarget::Follow);
    close();
    unload(); // should the window not have been open
    if (endProgram)
        endProgram();
    else
        endProcessNow();
}
