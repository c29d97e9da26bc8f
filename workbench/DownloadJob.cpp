/*
 * Runs one download on a worker thread and reports its end on the job's own thread. The worker
 * publishes byte counts through atomics for polling, stores its result, then queues deliver(),
 * which joins before emitting finished. Two helpers format progress and speed as text.
 */
#include "DownloadJob.h"

#include <QLocale>
#include <QMetaObject>

DownloadJob::DownloadJob(const QString &source, const QString &target, QObject *parent)
    : QObject(parent), m_source(source), m_target(target)
{
}

DownloadJob::~DownloadJob()
{
    // Set before the join, so the wait need not last for the whole transfer; finished is not
    // emitted from here.
    m_cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

void DownloadJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread([this] {
        clsDownload download;
        download.setCancelFlag(&m_cancel);
        download.setProgressFunction([this](const TransferProgress &now) {
            m_bytesDone.store(now.bytesDone, std::memory_order_relaxed);
            m_bytesTotal.store(now.bytesTotal, std::memory_order_relaxed);
        });
        m_ok = download.Get_File(m_source, m_target, &m_failure);
        // A queued call to a deleted job is dropped; the destructor has waited
        // for this thread by then.
        QMetaObject::invokeMethod(this, &DownloadJob::deliver, Qt::QueuedConnection);
    });
}

void DownloadJob::cancel()
{
    m_cancel = true;
}

bool DownloadJob::cancelAndWait()
{
    if (!m_started)
        return false;
    cancel();
    // Delivers directly, so finished is emitted before this returns; the worker's queued call then
    // finds m_delivered set.
    deliver();
    return m_ok;
}

TransferProgress DownloadJob::progress() const
{
    return {m_bytesDone.load(std::memory_order_relaxed),
            m_bytesTotal.load(std::memory_order_relaxed)};
}

void DownloadJob::deliver()
{
    if (m_delivered)
        return;
    if (m_thread.joinable())
        m_thread.join();
    // Set before the emit, so a slot that calls cancelAndWait() cannot cause a second finished.
    m_delivered = true;
    emit finished(m_ok);
}

namespace {

QString dataSize(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeIecFormat);
}

} // namespace

QString TransferredText(const TransferProgress &progress)
{
    // A negative total means the size is unknown.
    if (progress.bytesTotal < 0)
        return dataSize(progress.bytesDone);
    return dataSize(progress.bytesDone) + QStringLiteral(" of ") + dataSize(progress.bytesTotal);
}

QString RateText(qint64 bytes, qint64 msecs)
{
    if (msecs <= 0)
        return {};
    // Multiplying first keeps precision: 1536 bytes in 500 ms give 3072, "3.0 KiB/s".
    return dataSize(bytes * 1000 / msecs) + QStringLiteral("/s");
}
