#include "ProgressWindow.h"

#include "DownloadJob.h"
#include "RetryRules.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Parts of the bar: fine enough for a smooth bar, coarse enough that the
// int of QProgressBar holds them for any size.
constexpr int kBarSteps = 1000;

} // namespace

ProgressWindow::ProgressWindow(const QString &itemName, QWidget *owner)
    : QDialog(owner), m_itemName(itemName)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowModality(Qt::WindowModal);

    // Wide enough for "1023.9 MiB of 1023.9 MiB" without changing size.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000.0 MiB of 0000.0 MiB"));
    // A name may be as long as the dropped text was: shown shortened, so the
    // window keeps its size and nothing lays out the whole of it.
    const QString shown = fontMetrics().elidedText(itemName, Qt::ElideMiddle, width);
    setWindowTitle(shown);
    auto *layout = new QVBoxLayout(this);
    m_name = new QLabel(shown, this);
    // The name is outside text: shown as it stands, never as markup.
    m_name->setTextFormat(Qt::PlainText);
    layout->addWidget(m_name);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    m_transferred = new QLabel(this);
    m_rate = new QLabel(this);
    m_timeLeft = new QLabel(this);
    m_retry = new QLabel(this);
    for (QLabel *label : {m_transferred, m_rate, m_timeLeft, m_retry})
        layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(width + 40);
    // The figures' lines keep one size, as wide as the widest of their texts,
    // so that a new figure repaints its line and lays nothing out.
    const QFontMetrics metrics = fontMetrics();
    int lineWidth = width;
    for (const QString &widest :
         {QStringLiteral("Starting over from the beginning"),
          QStringLiteral("Retrying (%1 of %1)\u2026").arg(kMaxRetries),
          QStringLiteral("About 9999 hours 59 minutes left"), QStringLiteral("0000.0 MiB/s")})
        lineWidth = std::max(lineWidth, metrics.horizontalAdvance(widest));
    for (QLabel *label : {m_transferred, m_rate, m_timeLeft, m_retry})
        label->setFixedSize(lineWidth, metrics.height());
    setProgress({}, 0);
}

void ProgressWindow::setProgress(const TransferProgress &reported, qint64 elapsedMs)
{
    TransferProgress progress = reported;
    const bool startedOver = progress.startsOver != m_startsOver;
    if (startedOver) {
        // Only a transfer that starts over goes back, and its rate so far
        // says nothing of the new run.
        m_startsOver = progress.startsOver;
        m_furthest = 0;
        m_recentRate = TransferRate();
    }
    // Figures read while a try is just beginning may lag behind.
    m_furthest = std::max(m_furthest, progress.bytesDone);
    progress.bytesDone = m_furthest;
    if (progress.bytesTotal > 0) {
        m_bar->setRange(0, kBarSteps);
        const qint64 done = std::min(progress.bytesDone, progress.bytesTotal);
        m_bar->setValue(int(done * kBarSteps / progress.bytesTotal));
    } else {
        // A range of 0 to 0 makes the bar show that it is busy.
        m_bar->setRange(0, 0);
    }
    m_transferred->setText(TransferredText(progress));
    m_rate->setText(RateText(progress.bytesDone, elapsedMs));
    m_recentRate.add(elapsedMs, progress.bytesDone);
    if (!m_cancelRequested)
        m_timeLeft->setText(TimeLeftText(m_recentRate.secondsLeft(progress.bytesTotal)));
    if (progress.retry > 0)
        m_retry->setText(
            QStringLiteral("Retrying (%1 of %2)\u2026").arg(progress.retry).arg(kMaxRetries));
    else if (startedOver)
        m_retry->setText(QStringLiteral("Starting over from the beginning"));
    else if (m_waiting)
        m_retry->clear();
    m_waiting = progress.retry > 0;
}

void ProgressWindow::reject()
{
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_timeLeft->setText(QStringLiteral("Cancelling"));
    emit cancelRequested();
}

QString ProgressWindow::shownName() const
{
    return m_name->text();
}

QString ProgressWindow::transferredText() const
{
    return m_transferred->text();
}

QString ProgressWindow::rateText() const
{
    return m_rate->text();
}

QString ProgressWindow::timeLeftText() const
{
    return m_timeLeft->text();
}

QString ProgressWindow::retryText() const
{
    return m_retry->text();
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
