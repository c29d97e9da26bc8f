#pragma once

#include "DownloadJob.h"

#include <QDialog>
#include <QElapsedTimer>

#include <deque>

class QLabel;
class QProgressBar;
class QPushButton;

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

// The small window that follows one item's transfer: the item's name, a
// progress bar (showing the share done when the total is known, else only
// that the transfer is busy), the bytes so far (and the total when known),
// the rate, the time left once the rate is steady, what the transfer does
// after its connection broke off, and a Cancel button. The bar never goes
// back, except when the transfer starts over from the first byte, which the
// window then says.
// Cancel, Escape and closing the window all ask to cancel the transfer; the
// window stays until its owner closes it at the transfer's end, so that the
// focus comes back to the owner only once the item's end is shown there.
class ProgressWindow : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressWindow)

public:
    // owner: the window it belongs to and blocks while it is shown.
    ProgressWindow(const QString &itemName, QWidget *owner);

    // Shows how far the transfer has come after elapsedMs milliseconds; calls
    // come in the order of time.
    void setProgress(const TransferProgress &progress, qint64 elapsedMs);

    const QString &itemName() const { return m_itemName; }
    // The name as the window shows it: shortened in the middle when long.
    QString shownName() const;
    QString transferredText() const;
    QString rateText() const;
    // "" until the time left is known.
    QString timeLeftText() const;
    // "Retrying (2 of 5)…" while the transfer waits to try again, and
    // "Starting over from the beginning" from when it had to until the next
    // wait; "" otherwise.
    QString retryText() const;
    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Asks to cancel, once: Cancel, Escape and the close button come here.
    void reject() override;

signals:
    void cancelRequested();

private:
    const QString m_itemName;
    QLabel *m_name = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_transferred = nullptr;
    QLabel *m_rate = nullptr;
    QLabel *m_timeLeft = nullptr;
    QLabel *m_retry = nullptr;
    QPushButton *m_cancel = nullptr;
    TransferRate m_recentRate;
    bool m_cancelRequested = false;
    // The furthest the transfer came since it last started over, and how
    // often it did.
    qint64 m_furthest = 0;
    int m_startsOver = 0;
    bool m_waiting = false;
};
