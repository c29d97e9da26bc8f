/*
 * Builds the main window from its parts, ties them together, and answers questions about the
 * window by passing them on to the part that knows. Drops land on the strip, the drops object
 * applies them to the collection, and its signals feed the log pane, the screen reader notice and
 * the commands. The commands reach the window through callbacks, and they and the drops share one
 * destination path, which is kept here.
 */
#include "Form1.h"

#include "CollectionDrops.h"
#include "CommandColumn.h"
#include "Commands.h"
#include "DropIcon.h"
#include "DropStrip.h"
#include "LogPane.h"
#include "ScreenReaderNotice.h"
#include "StripLayout.h"
#include "WorkbenchAccessible.h"
#include "modIniFile.h"
#include "modulefile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>

namespace {

const QColor windowColour(50, 110, 160);

} // namespace

Form1::Form1(QWidget *parent) : Form1(Form1Setup(), parent) {}

// A settings file named in setup serves for both reading and writing; an empty one leaves the
// choice to ProgramFile. The activator and description become members because buildHiddenParts may
// need them after setup is gone.
Form1::Form1(Form1Setup setup, QWidget *parent)
    : QWidget(parent), settingsFile(setup.settingsFile.isEmpty()
                                        ? ProgramFile(IniFilePath())
                                        : ProgramFilePlace{setup.settingsFile, setup.settingsFile}),
      activator(std::move(setup.activator)), description(std::move(setup.description))
{
    // The pictures live in a static library, whose resources the linker keeps
    // only when something refers to them.
    Q_INIT_RESOURCE(vantrel);
    // The order matters: the commands connect to drops, the window controls take their font from a
    // strip caption, and startUp uses the command handlers, the strip layout and the log pane.
    buildControls();
    buildCommands(setup);
    buildWindowControls();
    startUp();
    if (!setup.hiddenPartsLater)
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
    // The lambda reads the destination at each call, so a folder set later needs no further
    // notice.
    drops = std::make_unique<CollectionDrops>(this, *strip, [this] { return destinationPath; });
    // AppendLog goes through logPane, which is made last in this function, so nothing may be
    // logged before then.
    connect(drops.get(), &CollectionDrops::logged, this, &Form1::AppendLog);
    connect(drops.get(), &CollectionDrops::itemEnded, this, &Form1::itemEnded);
    notice = new ScreenReaderNotice(this);
    connect(drops.get(), &CollectionDrops::announced, notice, &ScreenReaderNotice::announce);
    logPane = std::make_unique<LogPane>(this);
}

void Form1::CancelItem()
{
    drops->cancelItem();
}

// What the commands act on: they see the window and its parts only through
// these.
void Form1::buildCommands(Form1Setup &setup)
{
    CommandTargets targets;
    targets.window = this;
    targets.logText = [this] { return LogText(); };
    targets.appendLog = [this](const QString &text) { AppendLog(text); };
    targets.destination = [this] { return destinationPath; };
    targets.setDestination = [this](const QString &path) { setDestinationPath(path); };
    targets.toggleLog = [this] {
        // The log pane is shown with its view.
        buildHiddenParts();
        // Toggling can change the height, so the visible controls are worked out again before the
        // new state is returned.
        stripLayout->toggleLog();
        showOnlyWhatFits();
        return stripLayout->logShown();
    };
    targets.unloadWindow = [this] {
        // When close() has already unloaded through closeEvent, the unload below returns at once
        // on its flag.
        close();
        unload(); // should the window not have been open
    };
    targets.programFolder =
        setup.programFolder.isEmpty() ? vbase::ExecutableFolder() : setup.programFolder;
    targets.endProgram = std::move(setup.endProgram);
    targets.busy = [this] { return Busy(); };
    targets.cancelItem = [this] { CancelItem(); };
    commandHandlers = std::make_unique<Commands>(std::move(targets));
    connect(drops.get(), &CollectionDrops::fetching, this,
            [this](bool fetching) { commandHandlers->setFetching(fetching); });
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

bool Form1::Busy() const
{
    return drops->busy();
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
    // For an n outside 1 to 4, such as 5, the strip gives nullptr and the name comes back empty.
    const DropIcon *icon = strip->icon(n);
    return icon ? DropStrip::pictureName(icon->state()) : QString();
}
