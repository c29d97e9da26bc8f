#pragma once

#include "BusyCursor.h"
#include "FailureReason.h"
#include "LauncherProgress.h"
#include "ProgressWindow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class DownloadJob;
class QWidget;

// One item as the window stores it, fetched (a picture or an archive) or
// written (a text, a picture given as bytes): the transfer runs on a thread
// of its own while the window goes on painting; the busy cursor is shown the
// whole time; a transfer that lasts longer than progressDelayMs gets a
// progress window owned by owner, whose Cancel (or closing it) ends the item
// at once as cancelled (the transfer stops on its own, however long the
// system holds it), and its progress also shows on the program's launcher
// where the desktop shows such progress. The end is one finished() with the
// result, during which the progress window is still open; it goes right
// after.
class ItemDownload : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDownload)

public:
    static constexpr int progressDelayMs = 300;

    // source and target as Get_File takes them; itemName is what the progress
    // window shows. owner also owns the item as its QObject parent.
    ItemDownload(const QString &source, const QString &target, const QString &itemName,
                 QWidget *owner);
    // Runs job, not yet started, as the item's transfer.
    ItemDownload(std::unique_ptr<DownloadJob> job, const QString &itemName, QWidget *owner);
    // An item still running is cancelled, without finished(); its transfer
    // ends on its own.
    ~ItemDownload() override;

    // Starts the transfer; a second call does nothing.
    void start();
    // Cancels and ends the item at once, as a failure unless it had been
    // stored: finished() is delivered before this returns (unless it was
    // delivered before), without waiting for the transfer, which stops on
    // its own and leaves the target as it was. Nothing before start().
    void endNow();

    // Started, and finished() not yet delivered.
    bool isRunning() const;
    // How the item ended, once finished() was emitted: why it failed after
    // finished(false).
    const ItemResult &result() const;
    // The progress window once it was shown, until the end; nullptr before
    // and from finished() on.
    ProgressWindow *progressWindow() const { return m_window; }

signals:
    // ok: the item was stored. Emitted once.
    void finished(bool ok);

private:
    void showProgressWindow();
    void updateProgressWindow();
    void end(bool ok);

    QWidget *const m_owner;
    const QString m_itemName;
    std::unique_ptr<DownloadJob> m_job;
    std::optional<BusyCursor> m_busy;
    QTimer m_delay;
    QTimer m_refresh;
    QElapsedTimer m_clock;
    QPointer<ProgressWindow> m_window;
    LauncherProgress m_launcher;
    bool m_started = false;
};
