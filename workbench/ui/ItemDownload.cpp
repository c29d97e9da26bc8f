#include "ItemDownload.h"

#include "DownloadJob.h"
#include "ProgressWindow.h"

#include <QWidget>

namespace {

// Once a second: as often as a person reads the figures, and rarely enough
// that a slow transfer costs the window next to nothing.
constexpr int refreshMs = 1000;

} // namespace

ItemDownload::ItemDownload(const QString &source, const QString &target, const QString &itemName,
                           QWidget *owner)
    : ItemDownload(std::make_unique<DownloadJob>(source, target), itemName, owner)
{
}

ItemDownload::ItemDownload(std::unique_ptr<DownloadJob> job, const QString &itemName,
                           QWidget *owner)
    : QObject(owner), m_owner(owner), m_itemName(itemName), m_job(std::move(job)),
      m_launcher(QStringLiteral(VANTREL_DESKTOP_FILE))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(progressDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &ItemDownload::showProgressWindow);
    m_refresh.setInterval(refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &ItemDownload::updateProgressWindow);
    connect(m_job.get(), &DownloadJob::finished, this, &ItemDownload::end);
}

ItemDownload::~ItemDownload()
{
    // The window goes first, so that nothing it does on closing reaches the job.
    delete m_window;
}

void ItemDownload::start()
{
    if (m_started)
        return;
    m_started = true;
    m_busy.emplace();
    // The rate counts from here, so it includes the time before the window opened.
    m_clock.start();
    m_delay.start();
    m_job->start();
}

void ItemDownload::endNow()
{
    m_job->endNow();
}

bool ItemDownload::isRunning() const
{
    return m_job->isRunning();
}

const ItemResult &ItemDownload::result() const
{
    return m_job->result();
}

void ItemDownload::showProgressWindow()
{
    if (!m_job->isRunning() || m_window)
        return;
    m_window = new ProgressWindow(m_itemName, m_owner);
    // Cancel, Escape and the window's close button all end here: the item
    // ends at once as cancelled, once the window has finished its reject.
    connect(m_window, &ProgressWindow::cancelRequested, this, &ItemDownload::endNow,
            Qt::QueuedConnection);
    updateProgressWindow();
    m_window->open();
    m_refresh.start();
}

void ItemDownload::updateProgressWindow()
{
    if (!m_window)
        return;
    const TransferProgress progress = m_job->progress();
    m_window->setProgress(progress, m_clock.elapsed());
    // 50 of 200 bytes gives 0.25; an unknown or zero total gives -1.0, which clears the launcher
    // and avoids dividing by zero.
    m_launcher.setProgress(
        progress.bytesTotal > 0 ? double(progress.bytesDone) / double(progress.bytesTotal) : -1.0);
}

// The progress window goes once the end is handled: the focus then comes back
// to the owner as it shows the item's end.
void ItemDownload::end(bool ok)
{
    m_delay.stop();
    m_refresh.stop();
    const QPointer<ProgressWindow> window = m_window;
    m_window = nullptr;
    m_launcher.clear();
    m_busy.reset();
    emit finished(ok);
    delete window;
}
