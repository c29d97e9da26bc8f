#pragma once

#include "FailureReason.h"

#include <QString>

#include <atomic>
#include <functional>

// How far a transfer has come, in bytes; bytesTotal is -1 while unknown.
struct TransferProgress
{
    qint64 bytesDone = 0;
    qint64 bytesTotal = -1;
    // While the transfer waits to try again after its connection broke off:
    // the retry it waits for, 1 to kMaxRetries of RetryRules.h; 0 otherwise.
    int retry = 0;
    // How many times bytesDone went back to 0 because the file had to start
    // over: the server sent the whole file again, or it could not resume.
    int startsOver = 0;
};

// One download: fetches a URL or copies a local file into a named file.
// An instance lives for one call of Get_File.
class clsDownload
{
public:
    // Called on the thread that runs Get_File, after every piece the transfer
    // moves and at least once a second while it waits; it must return quickly.
    using ProgressFunction = std::function<void(const TransferProgress &)>;

    void setProgressFunction(ProgressFunction progress) { m_progress = std::move(progress); }
    // Once *cancel reads true (it may be set from any thread), Get_File gives
    // up within about a second, as a failure that leaves the target as it
    // was. nullptr: no cancelling.
    void setCancelFlag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    // Copies a local file (absolute path or file: URL) or downloads an http,
    // https or ftp address into sSaveFileName, synchronously. True only when
    // the whole resource was stored (http/https: with a 2xx status) and it
    // held at least one byte; the target is replaced atomically, so a failure
    // never leaves a partial file under that name nor destroys an earlier one.
    // A download whose connection breaks off once bytes of the resource have
    // come (closed early, reset, stalled, a 5xx answer) is tried again after
    // a wait (RetryRules.h), from where it broke off when the first reply
    // named a validator, else from the start; a 4xx, a refused certificate
    // or a cancel is never retried. A failure after several tries names the
    // last error and the number of tries.
    // A symbolic link under the target name is replaced, never followed. Only
    // regular files are copied, to the end of their data; a FIFO or a device
    // fails at once. Never throws.
    bool Get_File(const QString &sURLFileName, const QString &sSaveFileName);
    // Get_File with the reason of a failure.
    ItemResult Fetch(const QString &sURLFileName, const QString &sSaveFileName);

private:
    bool fetchInto(const QString &sURLFileName, const QString &sSaveFileName,
                   FailureReason *failure) const;

    ProgressFunction m_progress;
    const std::atomic<bool> *m_cancel = nullptr;
};

// For tests only: a transfer that receives no byte for this many seconds is
// given up (a minute unless set; 0 or less restores that). Process-wide. The
// program itself never calls it: a stalled server is waited for a minute.
void SetStallLimitForTests(long seconds);

// For tests only: each second of the waits between tries (the usual ones and
// those a server asks for alike) lasts msecs milliseconds; 1000, or 0 or
// less, restores real seconds. Process-wide.
void SetRetryWaitScaleForTests(qint64 msecs);
