#include "Commands.h"

#include "Collection.h"
#include "Form2.h"
#include "ProgramEnd.h"
#include "ProgramFilePlace.h"
#include "modApiFileHandle.h"
#include "modSaveTextFile.h"

#include <QAction>
#include <QDir>
#include <QWidget>

#include <array>
#include <thread>

Commands::Commands(CommandTargets targets) : m_targets(std::move(targets))
{
    struct Made
    {
        const char *text;
        void (Commands::*run)();
    };
    static constexpr std::array<Made, Count> made{{
        {"HowTo + About", &Commands::showAbout},
        {"Destination path", &Commands::chooseDestination},
        {"Show log", &Commands::toggleLog},
        {"Exit", &Commands::endFetchAndExit},
    }};
    for (int i = 0; i < Count; ++i) {
        auto *action = new QAction(QString::fromLatin1(made[i].text), m_targets.window);
        // While a drop or a paste is read, as while an item is stored,
        // nothing but Exit starts.
        QObject::connect(action, &QAction::triggered, action, [this, i, run = made[i].run] {
            if (i != Exit && m_targets.busy && m_targets.busy())
                return;
            (this->*run)();
        });
        m_targets.window->addAction(action);
        m_actions[i] = action;
    }
}

QList<QAction *> Commands::actions() const
{
    return {m_actions.cbegin(), m_actions.cend()};
}

void Commands::showDestination(const QString &destination)
{
    m_actions[Destination]->setToolTip(destination);
}

void Commands::setFetching(bool fetching)
{
    for (int i = 0; i < Count; ++i) {
        if (i != Exit)
            m_actions[i]->setEnabled(!fetching);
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
    m_targets.appendLog(DestinationLogText(destination));
    showDestination(destination);
    // The settings file gets the destination when the window unloads.
}

// The caption names what the next click does.
void Commands::toggleLog()
{
    const bool shown = m_targets.toggleLog();
    m_actions[ShowLog]->setText(shown ? QStringLiteral("Hide log") : QStringLiteral("Show log"));
}

// Exit ends the fetch first so that the log it saves holds the item's failure.
void Commands::endFetchAndExit()
{
    m_targets.cancelItem();
    exitProgram();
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
    // The log is written beside the settings that the unload writes, so that
    // the disk makes both durable in one wait rather than one after the other.
    const auto saveLog = [text = m_targets.logText(), path = ProgramFile(beside).writeTo] {
        SaveTextFile(text, path, vbase::LinkAtTarget::Follow);
    };
    std::thread logWriter;
    try {
        logWriter = std::thread(saveLog);
    } catch (...) {
        // No thread to be had: one after the other, then.
        saveLog();
    }
    m_targets.unloadWindow();
    if (logWriter.joinable())
        logWriter.join();
    if (m_targets.endProgram) {
        m_targets.endProgram();
        return;
    }
    // The log and the settings are on disk by now, each closed and renamed
    // into place; a transfer ended on the way gets a moment to clean up.
    LetTransfersEnd();
    EndProcessNow(0);
}
