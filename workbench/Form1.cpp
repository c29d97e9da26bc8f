#include "Form1.h"

#include "DropIcon.h"
#include "FailureReason.h"
#include "Form2.h"
#include "ItemDownload.h"
#include "SvgPicture.h"
#include "WorkbenchAccessible.h"
#include "modApiFileHandle.h"
#include "modIniFile.h"
#include "modSaveTextFile.h"
#include "modStringTrim.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int twipsPerPixel = 15;

QRect toPixels(const Place &place)
{
    const auto px = [](int twips) { return qRound(double(twips) / twipsPerPixel); };
    return {px(place.left), px(place.top), px(place.width), px(place.height)};
}

struct Caption
{
    Place place;
    const char *text;
};

// Image1 to Image4; the text is the control's name.
constexpr std::array<Caption, 4> imagePlaces{{
    {{90, 90, 480, 480}, "Image1"},   // FileName
    {{750, 90, 480, 480}, "Image2"},  // Text
    {{1410, 90, 480, 480}, "Image3"}, // Image
    {{2070, 90, 480, 480}, "Image4"}, // Zip
}};

// Indexed as Label1.
constexpr std::array<Caption, 4> label1Captions{{
    {{675, 585, 510, 195}, "Text"},
    {{1395, 585, 510, 195}, "Image"},
    {{2070, 585, 510, 195}, "Zip"},
    {{45, 585, 645, 195}, "FileName"},
}};

const QColor windowColour(50, 110, 160);

const QString crlf = QStringLiteral("\r\n");

// Removes leading and trailing spaces (code 32 only; tabs and line breaks stay).
QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

// The system's fixed-pitch font, or, where that resolves to a font that is
// not fixed-pitch after all (some monospaced fonts declare no spacing, and
// then count as proportional), the first installed fixed-pitch family.
QFont fixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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

// The FileName drop's cleaning: lenient, each space an underscore, the
// forbidden characters removed.
QString cleanAsName(const QString &text)
{
    return CleanFileName(text, false, true, QStringLiteral("_"), QString());
}

// name without the control characters and line breaks that a log line is
// cleaned of; everything else stays. A name taken from a source would
// otherwise carry them into a file name, and the stored file and its log
// entry keep one name.
QString withoutControlCharacters(const QString &name)
{
    return LogLineText(name);
}

// The last segment of a path or an address, decoded and safe as a file name
// inside one folder: it holds no separator and no control character, and is
// never "." or "..". For an address whose path ends in a separator it is the
// host. Empty when nothing is left.
QString lastSegment(const QString &source)
{
    const auto tail = [](const QString &path) {
        const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        return withoutControlCharacters(path.mid(cut + 1));
    };
    const auto usable = [](const QString &name) {
        return name == QLatin1String(".") || name == QLatin1String("..") ? QString() : name;
    };
    const QUrl url(source);
    // One letter before a colon is a drive, not a scheme.
    if (url.isValid() && url.scheme().size() > 1) {
        const QString segment = usable(tail(url.path(QUrl::FullyDecoded)));
        return segment.isEmpty() ? usable(tail(url.host())) : segment;
    }
    return usable(tail(source));
}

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

// The last characters of a source, as an item name takes them: control
// characters and separators are cleaned as a dropped name's forbidden
// characters are, so that the name stays one path component.
QString takenSuffix(const QString &source)
{
    const QString suffix = withoutControlCharacters(source.right(4));
    QString result;
    result.reserve(suffix.size());
    for (const QChar ch : suffix)
        result += ch == u'/' || ch == u'\\' ? cleanAsName(QString(ch)) : QString(ch);
    return result;
}

// A cleaned name made only of full stops would make hidden items ("..zip",
// "._about.txt"): it counts as no name.
QString usableBaseName(const QString &cleaned)
{
    return std::all_of(cleaned.cbegin(), cleaned.cend(), [](QChar ch) { return ch == u'.'; })
               ? QString()
               : cleaned;
}

// The full path of the item named itemName in folder, or empty (which every
// writer refuses) when the name is not exactly one path component: empty, ".",
// "..", or holding a separator or a NUL.
QString itemPath(const QString &folder, const QString &itemName)
{
    const bool one = !itemName.isEmpty() && itemName != QLatin1String(".") &&
                     itemName != QLatin1String("..") && !itemName.contains(u'/') &&
                     !itemName.contains(u'\\') && !itemName.contains(QChar(0));
    return one ? folder + u'/' + itemName : QString();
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
    : QWidget(parent),
      settingsFile(setup.settingsFile.isEmpty()
                       ? ProgramFile(IniFilePath())
                       : ProgramFilePlace{setup.settingsFile, setup.settingsFile}),
      programFolder(setup.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                  : setup.programFolder),
      endProgram(std::move(setup.endProgram))
{
    // The pictures live in a static library, whose resources the linker keeps
    // only when something refers to them.
    Q_INIT_RESOURCE(vantrel);
    // Drawn once each, for the drop icons' 32 pixels at device pixel ratios 1 and 2.
    imgOpenPutIn = SvgPicture(QStringLiteral(":/imgOpenPutIn.svg"), {32, 64});
    imgClosedOK = SvgPicture(QStringLiteral(":/imgClosedOK.svg"), {32, 64});
    imgClosed = SvgPicture(QStringLiteral(":/imgClosed.svg"), {32, 64});
    imgSucces = SvgPicture(QStringLiteral(":/imgSucces.svg"), {32, 64});
    imgError = SvgPicture(QStringLiteral(":/imgError.svg"), {32, 64});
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
    // The captions of Image1 to Image4 are Label1 3, 0, 1 and 2.
    constexpr std::array<std::size_t, 4> iconCaptions{3, 0, 1, 2};
    std::array<DropIcon **, 4> images{&Image1, &Image2, &Image3, &Image4};
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto *icon = new DropIcon(this);
        icon->setGeometry(toPixels(imagePlaces[i].place));
        icon->setObjectName(QString::fromLatin1(imagePlaces[i].text));
        icon->setAccessibleName(QString::fromLatin1(label1Captions[iconCaptions[i]].text));
        connect(icon, &DropIcon::changed, this, [this, icon] { describeIcon(icon); });
        *images[i] = icon;
    }

    QFont captionFont = font();
    captionFont.setPixelSize(9);
    for (std::size_t i = 0; i < Label1.size(); ++i) {
        auto *label = new QLabel(QString::fromLatin1(label1Captions[i].text), this);
        label->setGeometry(toPixels(label1Captions[i].place));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(captionFont);
        Label1[i] = label;
    }

    Text2 = new QPlainTextEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setAccessibleName(QStringLiteral("Log"));
    Text2->setReadOnly(true);
    // A cleaned name has no blanks: wrapping one long name would cost time
    // that grows with the square of its length. Unwrapped, a long line needs
    // the horizontal bar; kept on, it never changes the pane's height, so the
    // first long line is not laid out and painted a second time.
    Text2->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text2->setFrameShape(QFrame::NoFrame);
    // A small bold fixed-pitch font stands in for the "Terminal" bitmap font.
    QFont logFont = fixedPitchFont();
    logFont.setStyleHint(QFont::TypeWriter);
    logFont.setFixedPitch(true);
    logFont.setPixelSize(8);
    logFont.setBold(true);
    // The log's plain text needs no ligatures; without shaping a long line is
    // laid out in a fraction of the time.
    logFont.setStyleStrategy(QFont::PreferNoShaping);
    Text2->setFont(logFont);

    Image1->setPicture(imgOpenPutIn);
    Image1->setAcceptsDrops(true);
    for (DropIcon *icon : {Image2, Image3, Image4})
        icon->setPicture(imgClosed);

    connect(Image1, &DropIcon::dropped, this, &Form1::dropName);
    connect(Image2, &DropIcon::dropped, this, &Form1::dropText);
    connect(Image3, &DropIcon::dropped, this, &Form1::dropImage);
    connect(Image4, &DropIcon::dropped, this, &Form1::dropZip);
    connect(Image1, &DropIcon::doubleClicked, this, &Form1::ResetCollection);
}

// While an item is fetched the icons refuse every drag on entry, so the
// cursor shows it, and ignore double-clicks; presses and moves still drag
// the window.
bool Form1::refusedWhileFetching(QObject *watched, QEvent *event)
{
    const bool icon =
        watched == Image1 || watched == Image2 || watched == Image3 || watched == Image4;
    if (!icon || !ItemRunning())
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

void Form1::AppendLog(const QString &text)
{
    appendLogParts({text});
}

// The parts go straight into the log, so that a very long one is never held
// twice on the way.
void Form1::appendLogParts(std::initializer_list<QStringView> parts)
{
    const qsizetype start = logText.size();
    for (const QStringView part : parts)
        logText.append(part);
    // Only the new text goes to the pane, so appending stays cheap however long
    // the log grows.
    QTextCursor cursor = Text2->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(paneLines.shown(QStringView(logText).mid(start)));
    Text2->setTextCursor(cursor);
    Text2->ensureCursorVisible();
}

void Form1::ResetCollection()
{
    baseName.clear();
    Image1->setPicture(imgOpenPutIn);
    for (DropIcon *icon : {Image2, Image3, Image4}) {
        icon->setPicture(imgClosed);
        icon->setAcceptsDrops(false);
    }
    for (DropIcon *icon : {Image2, Image3, Image4})
        icon->setToolTip(QString());
    nameSet = false;
    textDone = false;
    imageDone = false;
    zipDone = false;
}

DropIcon *Form1::Image(int n) const
{
    switch (n) {
    case 1:
        return Image1;
    case 2:
        return Image2;
    case 3:
        return Image3;
    case 4:
        return Image4;
    default:
        return nullptr;
    }
}

QString Form1::PictureName(int n) const
{
    const DropIcon *icon = Image(n);
    if (!icon)
        return {};
    const struct
    {
        const QIcon &holder;
        const char *name;
    } holders[] = {
        {imgOpenPutIn, "imgOpenPutIn"}, {imgClosedOK, "imgClosedOK"}, {imgClosed, "imgClosed"},
        {imgSucces, "imgSucces"},       {imgError, "imgError"},
    };
    for (const auto &holder : holders) {
        if (holder.holder.cacheKey() == icon->picture().cacheKey())
            return QString::fromLatin1(holder.name);
    }
    return {};
}

void Form1::describeIcon(DropIcon *icon)
{
    for (int n = 1; n <= 4; ++n) {
        if (Image(n) != icon)
            continue;
        const QString words =
            DropIconStateWords(PictureName(n), icon->acceptsDrops(), baseName, icon->toolTip());
        // Each change is announced to a screen reader: only real ones.
        if (words != icon->accessibleDescription())
            icon->setAccessibleDescription(words);
    }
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
    baseName = usableBaseName(cleanAsName(trimSpaces(data.text)));
    Image1->setPicture(imgClosedOK);
    for (DropIcon *icon : {Image2, Image3, Image4}) {
        icon->setPicture(imgOpenPutIn);
        icon->setToolTip(QString());
        icon->setAcceptsDrops(true);
    }
    // A new name does not reset the flags: items of the earlier name count
    // towards the end of this collection.
    nameSet = true;
    appendLogParts({crlf, u"<", LogLineText(baseName), u">"});
    // Its picture may be the same as before, the name is not.
    describeIcon(Image1);
}

void Form1::dropText(const DropData &data)
{
    warnIfNoDestination();
    if (!data.hasText)
        return;
    text1Content = data.text;
    Image2->setPictureNow(imgClosed);
    const QString itemName = baseName + QStringLiteral("_about.txt");
    FailureReason failure;
    const bool ok = SaveTextFile(text1Content, itemPath(destinationPath, itemName),
                                 tk::LinkAtTarget::Replace, &failure);
    endItem(Image2, itemName, ok, textDone, failure);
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
        Image3->setPictureNow(imgClosed);
        // Without a name the bytes get a visible name of their own rather than
        // a bare suffix, which would make a hidden file.
        itemName = (baseName.isEmpty() ? QStringLiteral("picture") : baseName) + u'.' + suffix;
        ok = SaveBytesFile(data.pictureBytes, itemPath(destinationPath, itemName),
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
            Image3->setPictureNow(imgClosed);
        }
        // Without a name the source is all there is to name the file by, and
        // only its last segment keeps the file inside the destination folder.
        itemName = baseName.isEmpty() ? lastSegment(source) : baseName + takenSuffix(source);
        if (!itemPath(destinationPath, itemName).isEmpty()) {
            fetchItem(Image3, source, itemName, imageDone);
            return;
        }
        failure = {FailureKind::Target, QStringLiteral("no usable file name")};
    }
    endItem(Image3, itemName, ok, imageDone, failure);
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
    Image4->setPictureNow(imgClosed);
    const QString itemName =
        baseName.isEmpty() ? lastSegment(source) : baseName + QStringLiteral(".zip");
    fetchItem(Image4, source, itemName, zipDone);
}

// The drop returns at once; the item ends when the fetch does.
void Form1::fetchItem(DropIcon *icon, const QString &source, const QString &itemName, bool &done)
{
    itemDownload = new ItemDownload(source, itemPath(destinationPath, itemName), itemName, this);
    connect(itemDownload, &ItemDownload::finished, this, [this, icon, itemName, &done](bool ok) {
        const FailureReason failure = itemDownload->failure();
        // Deleted later: the item is still emitting.
        itemDownload->deleteLater();
        itemDownload = nullptr;
        endItem(icon, itemName, ok, done, failure);
    });
    itemDownload->start();
}

// A failed icon says why in its tooltip, until the collection resets or the
// icon waits for an item again; the log keeps its one word for it.
void Form1::endItem(DropIcon *icon, const QString &itemName, bool ok, bool &done,
                    const FailureReason &failure)
{
    icon->setPicture(ok ? imgSucces : imgError);
    const QString reason = ok ? QString() : reasonText(failure);
    icon->setToolTip(reason);
    if (!ok)
        qWarning("Vantrel: %s: %s", qUtf8Printable(shortenedName(itemName)),
                 qUtf8Printable(reason));
    logItem(itemName, ok);
    done = true;
    resetWhenComplete();
    emit itemEnded();
}

void Form1::logItem(const QString &itemName, bool ok)
{
    appendLogParts({crlf, u" ", LogLineText(itemName), crlf,
                    ok ? QStringView(u"> Succes!") : QStringView(u">>>> Failure!")});
}

void Form1::resetWhenComplete()
{
    if (nameSet && textDone && imageDone && zipDone)
        ResetCollection();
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
        destinationPath = chosen;
    // Right after whatever the log ends with: after a drop entry, which has no
    // closing line break, this continues its last line. A folder's name may
    // hold line breaks, which must not forge log lines.
    appendLogParts({u"Dest.path: ", LogLineText(destinationPath), crlf});
    if (tk::HostedControl *button = cmd(Destination))
        button->site.SetToolTipText(destinationPath);
    // The settings file gets the destination when the window unloads.
}

void Form1::exitProgram()
{
    // Beside the executable, or in the user's configuration folder when the
    // program's folder takes no files. The user's own file: a link under its
    // name is followed. A failure is silent; the program ends all the same.
    SaveTextFile(logText, ProgramFile(programFolder + QStringLiteral("/dl.log")).writeTo,
                 tk::LinkAtTarget::Follow);
    close();
    unload(); // should the window not have been open
    if (endProgram)
        endProgram();
    else
        endProcessNow();
}
