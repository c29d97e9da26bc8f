#pragma once

#include "clsDownload.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

// One item's transfer: Get_File of a clsDownload, or the writing of bytes
// the program holds (a dropped text, a picture given as bytes), run on a
// thread of its own so that the thread the job lives on stays free, however
// long the target's file system takes to answer. Before a download touches
// the network or the source, its thread confines itself so that it can write
// only inside the target's folder (where the system offers that; see
// vbase::ConfineThreadWritesTo). Progress can be read at any time; the end is
// reported once, as a value, through finished().
//
// The transfer's thread is never waited for by the job: a transfer held up
// by the system (a name server or a file system that does not answer) keeps
// its thread until the system lets it go, however the job ends. Such
// threads are counted by TransfersRunning(), so that the program can give
// them a moment before it ends.
class DownloadJob : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadJob)

public:
    // source and target as Get_File takes them.
    DownloadJob(const QString &source, const QString &target, QObject *parent = nullptr);
    // Writes bytes to target as vbase::SaveFileAtomically does, a link under the
    // name replaced itself.
    static std::unique_ptr<DownloadJob> writing(const QByteArray &bytes, const QString &target,
                                                QObject *parent = nullptr);
    // A transfer still running is cancelled and left to end on its own;
    // finished() is not emitted then.
    ~DownloadJob() override;

    // Starts the transfer; a second call does nothing.
    void start();
    // Asks the transfer to stop; it then ends as a failure within about a
    // second, leaving the target as it was. Any time, from any thread.
    void cancel();
    // Cancels and ends the job at once: finished() is delivered before this
    // returns (unless it was delivered before), without waiting for the
    // transfer's thread, which stops on its own and leaves the target as it
    // was. Returns the result: true only when the file had been stored
    // before the cancel took effect. False before start().
    bool endNow();

    // Started, and finished() not yet delivered.
    bool isRunning() const { return m_started && !m_delivered; }
    TransferProgress progress() const;
    // How the transfer ended, once finished() was emitted: why it failed
    // after finished(false); no failure before that and after a success.
    const ItemResult &result() const { return m_result; }

    // How many transfers' threads have not ended yet, those of jobs ended or
    // destroyed meanwhile among them. Any thread.
    static int TransfersRunning();
    // Blocks until no transfer's thread runs, for at most timeout; true when
    // none runs.
    static bool WaitForTransfers(std::chrono::milliseconds timeout);

signals:
    // The transfer has ended: ok when the file was stored. Emitted once, on
    // the thread the job lives on.
    void finished(bool ok);

private:
    struct Transfer;

    // The transfer itself, on its own thread.
    static ItemResult transferOf(Transfer &transfer);

    // Takes the transfer's result once its thread has left it.
    void deliver();

    // Shared with the transfer's thread, which may outlive the job.
    const std::shared_ptr<Transfer> m_transfer;
    bool m_started = false;
    bool m_delivered = false;
    ItemResult m_result;
};
