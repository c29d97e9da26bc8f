#pragma once

#include <QString>

// An item's progress on the program's launcher in a dock or task bar, sent
// as the launcher-entry signal that KDE's task manager and GNOME's docks read
// from the session bus. Where no session bus is there, nothing is sent; where
// no one listens, a signal goes out to no one.
class LauncherProgress
{
public:
    // desktopFile: the launcher's desktop file name, such as
    // "org.vantrel.Vantrel.desktop".
    explicit LauncherProgress(const QString &desktopFile);
    // Takes the progress off the launcher if it shows it.
    ~LauncherProgress();
    LauncherProgress(const LauncherProgress &) = delete;
    LauncherProgress &operator=(const LauncherProgress &) = delete;

    // Shows fraction (0 to 1) done; a negative fraction (the total is not
    // known) takes the progress off. Sends only what changes the picture.
    void setProgress(double fraction);
    // Takes the progress off the launcher.
    void clear();

private:
    void send(double fraction, bool visible);

    const QString m_appUri;
    bool m_shown = false;
    int m_sentSteps = -1;
};
