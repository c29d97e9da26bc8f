#include "DownloadJob.h"

#include "platform.h"

#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>

#include <cmath>

DownloadJob::DownloadJob(const QString &source, const QString &target, QObject *parent)
    : QObject(parent), m_source(source), m_target(target)
{
}

DownloadJob::~DownloadJob()
{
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
            const std::lock_guard lock(m_progressLock);
            m_progress = now;
        });
        // Whatever a reply or a fault in the transfer code makes this thread
        // do, it writes nothing outside the item's folder.
        const tk::Status confined = tk::ConfineThreadWritesTo(QFileInfo(m_target).absolutePath());
        if (!confined)
            m_failure = {FailureKind::Confinement, confined.error};
        m_ok = confined && download.Get_File(m_source, m_target, &m_failure);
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
    deliver();
    return m_ok;
}

TransferProgress DownloadJob::progress() const
{
    const std::lock_guard lock(m_progressLock);
    return m_progress;
}

void DownloadJob::deliver()
{
    if (m_delivered)
        return;
    if (m_thread.joinable())
        m_thread.join();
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
    if (progress.bytesTotal < 0)
        return dataSize(progress.bytesDone);
    return dataSize(progress.bytesDone) + QStringLiteral(" of ") + dataSize(progress.bytesTotal);
}

QString RateText(qint64 bytes, qint64 msecs)
{
    if (msecs <= 0)
        return {};
    return dataSize(bytes * 1000 / msecs) + QStringLiteral("/s");
}

namespace {

// The rate is measured over this much of the latest transfer ...
constexpr qint64 kRateWindowMs = 6000;
// ... and is steady once its samples span at least this long and the rate of
// its newer half is within this factor of its older half's.
constexpr qint64 kSteadySpanMs = 2000;
constexpr double kSteadyFactor = 1.5;

double rateBetween(qint64 fromMs, qint64 fromBytes, qint64 toMs, qint64 toBytes)
{
    return toMs > fromMs ? double(toBytes - fromBytes) * 1000.0 / double(toMs - fromMs) : 0.0;
}

} // namespace

void TransferRate::add(qint64 msecs, qint64 bytesDone)
{
    if (!m_samples.empty() && msecs <= m_samples.back().msecs)
        return;
    m_samples.push_back({msecs, bytesDone});
    while (m_samples.size() > 2 && msecs - m_samples[1].msecs >= kRateWindowMs)
        m_samples.pop_front();
    if (m_steady)
        return;
    const Sample &first = m_samples.front();
    const Sample &last = m_samples.back();
    if (last.msecs - first.msecs < kSteadySpanMs)
        return;
    // The sample nearest the middle of the span divides it.
    const qint64 middleMs = (first.msecs + last.msecs) / 2;
    const Sample *middle = &first;
    for (const Sample &sample : m_samples) {
        if (std::abs(sample.msecs - middleMs) < std::abs(middle->msecs - middleMs))
            middle = &sample;
    }
    const double older = rateBetween(first.msecs, first.bytes, middle->msecs, middle->bytes);
    const double newer = rateBetween(middle->msecs, middle->bytes, last.msecs, last.bytes);
    m_steady =
        older > 0 && newer > 0 && newer <= older * kSteadyFactor && older <= newer * kSteadyFactor;
}

double TransferRate::bytesPerSecond() const
{
    if (m_samples.size() < 2)
        return 0.0;
    const Sample &first = m_samples.front();
    const Sample &last = m_samples.back();
    return rateBetween(first.msecs, first.bytes, last.msecs, last.bytes);
}

qint64 TransferRate::secondsLeft(qint64 total) const
{
    const double rate = bytesPerSecond();
    if (!m_steady || total < 0 || rate <= 0)
        return -1;
    const qint64 left = std::max<qint64>(0, total - m_samples.back().bytes);
    return qint64(std::ceil(double(left) / rate));
}

QString TimeLeftText(qint64 seconds)
{
    if (seconds < 0)
        return {};
    const auto count = [](qint64 n, const char *one, const char *many) {
        return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
    };
    // Whole minutes from a minute on, to the nearest.
    const qint64 minutes = (seconds + 30) / 60;
    QString amount;
    if (seconds < 60) {
        amount = count(std::max<qint64>(seconds, 1), "second", "seconds");
    } else if (minutes < 60) {
        amount = count(minutes, "minute", "minutes");
    } else {
        amount = count(minutes / 60, "hour", "hours");
        if (minutes % 60 != 0)
            amount += u' ' + count(minutes % 60, "minute", "minutes");
    }
    return QStringLiteral("About ") + amount + QStringLiteral(" left");
}
