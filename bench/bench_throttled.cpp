// A download that the server throttles to 2 MiB/s (bench/run's /slow/
// location):
//   throttled-cpu-per-gib  processor time (all threads) per GiB while such a
//                          download runs steadily: the strip's job and its
//                          progress window (throttled_program) against curl
//                          (curl -s -o) for the same file. Each process is
//                          sampled from 2 s after its start to 2 s before the
//                          transfer's end at that rate, so neither's start-up,
//                          first download nor end counts, only what the
//                          transfer itself costs.
// The two alternate, VANTREL_BENCH_PAIRS pairs (default 5); the figure gives
// the medians, the median of the per-pair ratios and the load average.
// Needs VANTREL_BENCH_SLOW_URL and VANTREL_BENCH_DIR, which bench/run sets,
// and a file of at least 16 MiB there.

#include "benchfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using benchfigures::median;

constexpr double kRate = 2.0 * 1024 * 1024; // bytes per second, as the server sends
constexpr qint64 kSettleMs = 2000;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

// Nanoseconds that all threads of process pid have run so far, from Linux's
// /proc; -1 when unknown.
double runNanoseconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return -1;
    double sum = 0;
    for (const QString &thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            sum += stat.readAll().split(' ').value(0).toDouble();
    }
    return sum;
}

// Processor milliseconds per GiB of program's steady transfer.
std::optional<double> sample(const QString &program, const QStringList &arguments,
                             qint64 transferMs)
{
    QProcess process;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForStarted(30000))
        return std::nullopt;
    const auto at = [&](qint64 ms) -> std::optional<double> {
        while (clock.elapsed() < ms) {
            if (process.waitForFinished(int(std::min<qint64>(ms - clock.elapsed(), 50))))
                return std::nullopt;
        }
        const double ns = runNanoseconds(process.processId());
        if (ns < 0)
            return std::nullopt;
        return ns;
    };
    const qint64 from = kSettleMs;
    const qint64 to = transferMs - kSettleMs;
    const std::optional<double> first = at(from);
    const std::optional<double> last = first ? at(to) : std::nullopt;
    if (!process.waitForFinished(600000) || process.exitCode() != 0 || !last)
        return std::nullopt;
    const double gib = kRate * double(to - from) / 1000.0 / (1 << 30);
    return (*last - *first) / 1e6 / gib;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString url = qEnvironmentVariable("VANTREL_BENCH_SLOW_URL");
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR");
    if (url.isEmpty() || dir.isEmpty()) {
        std::fprintf(stderr, "bench_throttled: run it through bench/run\n");
        return 1;
    }
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/throttled_program");
    const QString target = dir + QStringLiteral("/throttled.bin");
    // The file's size from a first download, which also warms the caches.
    QProcess first;
    first.start(QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-o"), target,
                 QString(url).replace(QStringLiteral("/slow/"), QStringLiteral("/"))});
    const QString &slowUrl = url;
    if (!first.waitForFinished(600000) || first.exitCode() != 0)
        return 1;
    const qint64 transferMs = qint64(double(QFileInfo(target).size()) / kRate * 1000);
    if (transferMs < 4 * kSettleMs) {
        std::fprintf(stderr, "bench_throttled: the file is too small (VANTREL_BENCH_SLOW_MB)\n");
        return 1;
    }
    const int pairs = benchfigures::pairs(1);
    std::vector<double> ours, theirs, ratios;
    QString loads;
    for (int i = 0; i < pairs; ++i) {
        std::optional<double> a, b;
        for (int k = 0; k < 2; ++k) {
            QFile::remove(target);
            if ((k == 0) == (i % 2 == 0))
                a = sample(program, {slowUrl, target}, transferMs);
            else
                b = sample(QStringLiteral("curl"),
                           {QStringLiteral("-s"), QStringLiteral("-o"), target, slowUrl},
                           transferMs);
        }
        if (!a || !b || *b <= 0) {
            std::fprintf(stderr, "bench_throttled: pair %d failed\n", i);
            return 1;
        }
        ours.push_back(*a);
        theirs.push_back(*b);
        ratios.push_back(*a / *b);
        loads += (loads.isEmpty() ? QString() : QStringLiteral("/")) + loadAverage();
    }
    std::printf("figure throttled-cpu-per-gib: project %.0f ms, reference %.0f ms, ratio %.3f "
                "(goal <= 1.1), load %s\n",
                median(ours), median(theirs), median(ratios), qPrintable(loads));
    return 0;
}
