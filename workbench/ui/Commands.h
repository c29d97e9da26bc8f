#pragma once

#include <QList>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QWidget;

// What the commands act on, filled in by the window that hosts the command
// buttons. Every callback must be set, except endProgram.
struct CommandTargets
{
    // Owns the About window and the folder dialog; the About window takes its
    // background colour of the moment. The commands become its actions.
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
    // Whether an item is being written or fetched or a drop or paste read,
    // when no command but Exit starts; and ending an item at once as a
    // failure, logged before it returns.
    std::function<bool()> busy;
    std::function<void()> cancelItem;
};

// The four commands as the window's actions, in this order: 0 HowTo + About,
// 1 Destination path, 2 Show log / Hide log, 3 Exit. Each runs to its end
// when it is triggered (Exit does not return unless endProgram does). An
// action's text is the caption its button shows and names what it does next;
// the Destination action's tooltip is the destination.
class Commands
{
public:
    enum Index : int
    {
        HowToAbout = 0,
        Destination = 1,
        ShowLog = 2,
        Exit = 3,
        Count = 4,
    };

    // Adds the actions to targets.window, which owns them.
    explicit Commands(CommandTargets targets);

    // The actions in index order.
    QList<QAction *> actions() const;

    // The Destination action's tooltip names destination.
    void showDestination(const QString &destination);
    // While an item is fetched no command starts but Exit, which ends the
    // fetch first: the other three actions are disabled.
    void setFetching(bool fetching);

private:
    void showAbout();
    void chooseDestination();
    void toggleLog();
    void endFetchAndExit();
    void exitProgram();

    CommandTargets m_targets;
    std::array<QAction *, Count> m_actions{};
};
