#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the commands act on, filled in by the window that hosts the command
// buttons. Every callback must be set, except endProgram.
struct CommandTargets
{
    // Owns the About window and the folder dialog; the About window takes its
    // background colour of the moment.
    QWidget *window = nullptr;
    // The log pane's whole text, and appending at its very end.
    std::function<QString()> logText;
    std::function<void(const QString &)> appendLog;
    // The destination folder; setting it writes nothing.
    std::function<QString()> destination;
    std::function<void(const QString &)> setDestination;
    // Shows the log pane when it is hidden, hides it when it is shown, and
    // answers whether it is shown now.
    std::function<bool()> toggleLog;
    // The Destination button's tooltip and the Show log button's caption.
    std::function<void(const QString &)> showDestination;
    std::function<void(bool)> showLogShown;
    // Closes the window and runs its unload step, whether or not it was open.
    std::function<void()> unloadWindow;
    // The program's folder: where Exit saves dl.log (unless the program is
    // installed or the folder takes no files: then the user's configuration
    // folder), and what Destination offers while no destination is set.
    QString programFolder;
    // Ends the program once Exit has saved the log and unloaded the window.
    // Empty means the real end: every other window goes, no further event
    // runs, and the process exits with code 0.
    std::function<void()> endProgram;
    // Whether an item is being fetched or a drop or paste read, when no
    // command but Exit starts; and ending a fetch at once as a failure,
    // logged before it returns.
    std::function<bool()> busy;
    std::function<void()> cancelItem;
};

// What the four command buttons do: 0 HowTo + About, 1 Destination path, 2
// Show log / Hide log, 3 Exit.
class Commands
{
public:
    explicit Commands(CommandTargets targets);

    // A click on button index as the user makes it: while busy no command
    // starts, except Exit, which ends a fetch first.
    void start(int index);
    // Runs command index to its end (Exit does not return unless endProgram
    // does). Any other index does nothing.
    void run(int index);

private:
    void showAbout();
    void chooseDestination();
    void toggleLog();
    void exitProgram();

    CommandTargets m_targets;
};
