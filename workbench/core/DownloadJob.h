#pragma once

#include "clsDownload.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>

// One item's transfer: Get_File of a clsDownload, or the writing of bytes
// the program holds (a dropped text, a picture given as bytes), run on a
// thread of its own so that the thread the job lives on stays free, however
// long the target's file system takes to answer. Before a download touches
// the network or the source, its thread confines itself so that it can write
// only inside the target's folder (where the system offers that; see
// tk::ConfineThreadWritesTo). Progress can be read at any time; the end is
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
    // Writes bytes to target as tk::SaveFileAtomically does, a link under the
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

// "12.5 MiB of 1 GiB", or "12.5 MiB" while the total is unknown.
QString TransferredText(const TransferProgress &progress);
// The mean rate of bytes moved in msecs, as "45.2 MiB/s"; "" before any time
// has passed.
QString RateText(qint64 bytes, qint64 msecs);

// The rate of a transfer over its last few seconds, from samples of its
// bytes so far, and the time left at that rate. The rate counts as steady
// once the samples span a few seconds and their older and newer halves moved
// at much the same rate; from then on the time left is known whenever the
// total is and bytes keep moving.
class TransferRate
{
public:
    // bytesDone bytes had been moved after msecs milliseconds; samples come
    // in the order of time.
    void add(qint64 msecs, qint64 bytesDone);
    bool steady() const { return m_steady; }
    // Bytes per second over the last few seconds; 0 before two samples.
    double bytesPerSecond() const;
    // Whole seconds (rounded up) until total bytes are done at the current
    // rate; -1 while that is not known: the rate not steady yet, no bytes
    // moving, or the total unknown (negative).
    qint64 secondsLeft(qint64 total) const;

private:
    struct Sample
    {
        qint64 msecs;
        qint64 bytes;
    };
    std::deque<Sample> m_samples;
    bool m_steady = false;
};

// "About 5 seconds left", "About 3 minutes left", "About 2 hours 5 minutes
// left"; "" for a negative number of seconds (unknown).
QString TimeLeftText(qint64 seconds);
