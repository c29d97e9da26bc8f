#include "Commands.h"

#include "Collection.h"
#include "Form2.h"
#include "ProgramEnd.h"
#include "ProgramFilePlace.h"
#include "modApiFileHandle.h"
#include "modSaveTextFile.h"

#include <QDir>
#include <QWidget>

namespace {

// The command buttons' indices.
enum Command : int
{
    HowToAbout = 0,
    Destination = 1,
    ShowLog = 2,
    Exit = 3,
};

} // namespace

Commands::Commands(CommandTargets targets) : m_targets(std::move(targets)) {}

// Exit ends a fetch first, at once, so that the log it saves holds the
// item's failure.
void Commands::start(int index)
{
    if (index == Exit)
        m_targets.cancelItem();
    else if (m_targets.busy())
        return;
    run(index);
}

void Commands::run(int index)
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

// Modal to the window; returns once the About window is closed.
void Commands::showAbout()
{
    Form2::ShowModal(m_targets.window, m_targets.window->palette().color(QPalette::Window));
}

void Commands::chooseDestination()
{
    const QString current = m_targets.destination();
    const QString startFolder =
        current.isEmpty() ? QDir::toNativeSeparators(m_targets.programFolder) : current;
    const QString prompt = QStringLiteral("The destination folder is currently set to: ") +
                           startFolder + QStringLiteral(". Choose your new destination folder!");
    const QString chosen = BrowseForFolder(m_targets.window, prompt, startFolder);
    // Cancelled, or nothing with a path: the destination stays.
    if (!chosen.isEmpty())
        m_targets.setDestination(chosen);
    const QString destination = m_targets.destination();
    // Right after whatever the log ends with: after a drop entry, which has no
    // closing line break, this continues its last line.
    m_targets.appendLog(Collection::destinationLogText(destination));
    m_targets.showDestination(destination);
    // The settings file gets the destination when the window unloads.
}

// The caption names what the next click does.
void Commands::toggleLog()
{
    m_targets.showLogShown(m_targets.toggleLog());
}

void Commands::exitProgram()
{
    // Beside a portable program (or in the user's configuration folder when
    // its folder takes no files), in the user's configuration folder for an
    // installed one. The user's own file: a link under its name is followed.
    // A failure is silent; the program ends all the same.
    const QString beside = m_targets.programFolder.isEmpty()
                               ? QString()
                               : m_targets.programFolder + QStringLiteral("/dl.log");
    SaveTextFile(m_targets.logText(), ProgramFile(beside).writeTo, tk::LinkAtTarget::Follow);
    m_targets.unloadWindow();
    if (m_targets.endProgram) {
        m_targets.endProgram();
        return;
    }
    // The log and the settings are on disk by now, each closed and renamed
    // into place; a transfer ended on the way gets a moment to clean up.
    LetTransfersEnd();
    EndProcessNow(0);
}
