#include "DownloadJob.h"

#include "atomicfile.h"
#include "confinement.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What the job and its transfer's thread share; the thread keeps it alive
// for as long as it runs, the job goes when its owner lets it go.
struct DownloadJob::Transfer
{
    Transfer(const QString &from, const QString &to) : source(from), target(to) {}

    const QString source;
    const QString target;
    // What a writing job writes, instead of fetching source.
    std::optional<QByteArray> bytes;
    std::atomic<bool> cancel{false};
    // What the transfer last reported.
    std::mutex progressLock;
    TransferProgress progress;

    std::mutex mutex;
    // Under the mutex: the result, once done, and the job that is told of
    // it, nullptr once the job has ended or gone.
    bool done = false;
    ItemResult result;
    DownloadJob *job = nullptr;
};

namespace {

// The threads of transfers, whichever job started them: how many have not
// ended, and each thread not yet joined with the flag it sets as the last
// thing it does. A thread that has set it is joined at the next start (so a
// long session keeps no ended thread's stack) and at the ordinary end of the
// process, where the join also waits for the system libraries' per-thread
// clean-up, which runs once the thread's function has returned.
struct RunningTransfers
{
    struct Thread
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> left;
    };

    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
    std::vector<Thread> threads;

    // Joins the threads that have left their function; under the mutex.
    void joinLeft()
    {
        std::erase_if(threads, [](Thread &each) {
            if (!each.left->load())
                return false;
            each.thread.join();
            return true;
        });
    }
};

// Never destroyed: a thread may end while the process is being torn down.
RunningTransfers &runningTransfers()
{
    static auto *running = new RunningTransfers;
    return *running;
}

void transferEnded()
{
    RunningTransfers &running = runningTransfers();
    {
        const std::lock_guard lock(running.mutex);
        --running.count;
    }
    running.ended.notify_all();
}

// A process that ends the ordinary way (its application object destroyed)
// first lets a cancelled transfer notice and leave its thread, so that no
// thread is inside libcurl or a file while the libraries are torn down.
// A copy of result that shares no text with it: the transfer's thread may
// drop its own copy at any time, and the counts of shared texts live in Qt,
// where a race check cannot see them.
ItemResult unshared(const ItemResult &result)
{
    if (result.ok())
        return result;
    const QString &text = result.error().text;
    return ItemResult::failure(result.error().kind, QString(text.constData(), text.size()));
}

void waitForTransfersAtExit()
{
    DownloadJob::WaitForTransfers(std::chrono::seconds(10));
    RunningTransfers &running = runningTransfers();
    const std::lock_guard lock(running.mutex);
    running.joinLeft();
    // What still runs is held by the system: it is let go.
    for (RunningTransfers::Thread &each : running.threads)
        each.thread.detach();
    running.threads.clear();
}

} // namespace

DownloadJob::DownloadJob(const QString &source, const QString &target, QObject *parent)
    : QObject(parent), m_transfer(std::make_shared<Transfer>(source, target))
{
    m_transfer->job = this;
}

std::unique_ptr<DownloadJob> DownloadJob::writing(const QByteArray &bytes, const QString &target,
                                                  QObject *parent)
{
    auto job = std::make_unique<DownloadJob>(QString(), target, parent);
    job->m_transfer->bytes = bytes;
    return job;
}

DownloadJob::~DownloadJob()
{
    m_transfer->cancel = true;
    const std::lock_guard lock(m_transfer->mutex);
    m_transfer->job = nullptr;
}

void DownloadJob::start()
{
    if (m_started)
        return;
    m_started = true;
    static const bool waitsAtExit = [] {
        qAddPostRoutine(waitForTransfersAtExit);
        return true;
    }();
    Q_UNUSED(waitsAtExit)
    {
        RunningTransfers &running = runningTransfers();
        const std::lock_guard lock(running.mutex);
        ++running.count;
    }
    auto left = std::make_shared<std::atomic<bool>>(false);
    const auto run = [transfer = m_transfer, left] {
        ItemResult result = transferOf(*transfer);
        {
            const std::lock_guard lock(transfer->mutex);
            transfer->result = std::move(result);
            transfer->done = true;
            // The job cannot go while the lock is held.
            if (transfer->job)
                QMetaObject::invokeMethod(transfer->job, &DownloadJob::deliver,
                                          Qt::QueuedConnection);
        }
        transferEnded();
        left->store(true);
    };
    try {
        RunningTransfers &running = runningTransfers();
        const std::lock_guard lock(running.mutex);
        running.joinLeft();
        running.threads.push_back({std::thread(run), left});
    } catch (const std::system_error &error) {
        {
            const std::lock_guard lock(m_transfer->mutex);
            m_transfer->result =
                ItemResult::failure(FailureKind::Source, QStringLiteral("cannot start: ") +
                                                             QString::fromLocal8Bit(error.what()));
            m_transfer->done = true;
        }
        transferEnded();
        QMetaObject::invokeMethod(this, &DownloadJob::deliver, Qt::QueuedConnection);
    }
}

// Runs on the transfer's thread.
ItemResult DownloadJob::transferOf(Transfer &transfer)
{
    const auto report = [&transfer](const TransferProgress &now) {
        const std::lock_guard lock(transfer.progressLock);
        transfer.progress = now;
    };
    if (transfer.bytes) {
        const qint64 total = transfer.bytes->size();
        report({0, total});
        const vbase::Result<> saved = vbase::SaveFileAtomically(
            transfer.target, *transfer.bytes, vbase::LinkAtTarget::Replace,
            [&transfer, &report, total](qint64 written) {
                report({written, total});
                return !transfer.cancel.load(std::memory_order_relaxed);
            });
        if (!saved)
            return TargetFailure(saved.error());
        return {};
    }
    clsDownload download;
    download.setCancelFlag(&transfer.cancel);
    download.setProgressFunction(report);
    // Whatever a reply or a fault in the transfer code makes this thread do,
    // it writes nothing outside the item's folder.
    const vbase::Result<> confined =
        vbase::ConfineThreadWritesTo(QFileInfo(transfer.target).absolutePath());
    if (!confined)
        return ItemResult::failure(FailureKind::Confinement, confined.error().text);
    return download.Fetch(transfer.source, transfer.target);
}

void DownloadJob::cancel()
{
    m_transfer->cancel = true;
}

bool DownloadJob::endNow()
{
    if (!m_started)
        return false;
    if (m_delivered)
        return m_result.ok();
    cancel();
    {
        const std::lock_guard lock(m_transfer->mutex);
        m_transfer->job = nullptr;
        m_result = m_transfer->done
                       ? unshared(m_transfer->result)
                       : ItemResult::failure(FailureKind::Cancelled, QStringLiteral("cancelled"));
    }
    m_delivered = true;
    emit finished(m_result.ok());
    return m_result.ok();
}

TransferProgress DownloadJob::progress() const
{
    const std::lock_guard lock(m_transfer->progressLock);
    return m_transfer->progress;
}

void DownloadJob::deliver()
{
    if (m_delivered)
        return;
    {
        const std::lock_guard lock(m_transfer->mutex);
        if (!m_transfer->done)
            return;
        m_result = unshared(m_transfer->result);
    }
    m_delivered = true;
    emit finished(m_result.ok());
}

int DownloadJob::TransfersRunning()
{
    RunningTransfers &running = runningTransfers();
    const std::lock_guard lock(running.mutex);
    return running.count;
}

bool DownloadJob::WaitForTransfers(std::chrono::milliseconds timeout)
{
    RunningTransfers &running = runningTransfers();
    std::unique_lock lock(running.mutex);
    return running.ended.wait_for(lock, timeout, [&] { return running.count == 0; });
}
