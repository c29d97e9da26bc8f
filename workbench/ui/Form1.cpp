#include "Form1.h"

#include "CollectionDrops.h"
#include "CommandColumn.h"
#include "DropStrip.h"
#include "Form2.h"
#include "LogPane.h"
#include "StripLayout.h"
#include "WorkbenchAccessible.h"
#include "modApiFileHandle.h"
#include "modIniFile.h"
#include "modSaveTextFile.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>

#include <cstdio>
#include <cstdlib>

namespace {

const QColor windowColour(50, 110, 160);

} // namespace

Form1::Form1(QWidget *parent) : Form1(Form1Setup(), parent) {}

Form1::Form1(Form1Setup setup, QWidget *parent)
    : QWidget(parent), settingsFile(setup.settingsFile.isEmpty()
                                        ? ProgramFile(IniFilePath())
                                        : ProgramFilePlace{setup.settingsFile, setup.settingsFile}),
      programFolder(setup.programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                  : setup.programFolder),
      endProgram(std::move(setup.endProgram)), activator(std::move(setup.activator)),
      description(std::move(setup.description)), hiddenPartsLater(setup.hiddenPartsLater)
{
    // The pictures live in a static library, whose resources the linker keeps
    // only when something refers to them.
    Q_INIT_RESOURCE(vantrel);
    buildControls();
    buildWindowControls();
    startUp();
    if (!hiddenPartsLater)
        buildHiddenParts();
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
    drops = std::make_unique<CollectionDrops>(this, *strip, [this] { return destinationPath; });
    connect(drops.get(), &CollectionDrops::logged, this, &Form1::AppendLog);
    connect(drops.get(), &CollectionDrops::itemEnded, this, &Form1::itemEnded);
    logPane = std::make_unique<LogPane>(this);
}

void Form1::CancelItem()
{
    drops->cancelItem();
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
    drops->reset();
}

bool Form1::ItemRunning() const
{
    return drops->itemRunning();
}

const Collection &Form1::CurrentCollection() const
{
    return drops->collection();
}

DropIcon *Form1::Image(int n) const
{
    return strip->icon(n);
}

QString Form1::PictureName(int n) const
{
    return strip->pictureName(n);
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
    buildHiddenParts();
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
