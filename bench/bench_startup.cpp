// Vantrel's start-up against a bare Qt Widgets program showing one QLabel
// (startup_reference), both on an Xvfb server the benchmark starts itself:
//   startup  from the start of the process to its first painted frame, which
//            both programs mark on stdout (FirstPaintMark.h);
//   memory   resident memory (VmRSS) after one second idle after that frame.
// The programs alternate, one pair after a warm-up pair; each figure gives the
// median of each side and the median of the per-pair ratios.
//   VANTREL_BENCH_PAIRS  pairs per figure (default 5)

#include "benchfigures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using benchfigures::median;

long long steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Resident memory of a running process in KiB, from Linux's /proc; -1 when
// unknown.
double residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // Files of /proc report no size, so QFile::atEnd() would end at once.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

// An Xvfb server of the benchmark's own, stopped with the object.
class Xvfb
{
public:
    Xvfb()
    {
        // -displayfd picks a free display and writes its number on stdout.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }
    ~Xvfb()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;

    // ":N", empty when the server did not start.
    const QString &display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

struct Sample
{
    double startupMs;
    double residentKiB;
};

// Starts program on display, waits for its first-paint mark, lets it idle for
// a second, reads its resident memory and ends it.
std::optional<Sample> measure(const QString &program, const QString &display)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("VANTREL_FIRST_PAINT_MARK"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    const long long started = steadyNanoseconds();
    process.start(program, {});
    QByteArray output;
    while (!output.contains('\n') && process.waitForReadyRead(30000))
        output += process.readAllStandardOutput();
    std::optional<Sample> sample;
    const QList<QByteArray> words = output.trimmed().split(' ');
    if (words.size() == 2 && words[0] == "first-paint") {
        const double startupMs = double(words[1].toLongLong() - started) / 1e6;
        QThread::msleep(1000);
        const double resident = residentKiB(process.processId());
        if (resident > 0)
            sample = Sample{startupMs, resident};
    }
    process.kill();
    process.waitForFinished(5000);
    return sample;
}

void printFigure(const char *name, const char *unit, double scale, double goal,
                 const std::vector<double> &project, const std::vector<double> &reference)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < project.size(); ++i)
        ratios.push_back(project[i] / reference[i]);
    std::printf("figure %s: project %.1f %s, reference %.1f %s, ratio %.3f (goal <= %.1f)\n", name,
                median(project) * scale, unit, median(reference) * scale, unit, median(ratios),
                goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pairs = benchfigures::pairs(1);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString programs[2] = {bin + QStringLiteral("/Vantrel"),
                                 bin + QStringLiteral("/startup_reference")};

    const Xvfb server;
    if (server.display().isEmpty()) {
        std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
        return 1;
    }

    std::vector<double> startup[2], resident[2];
    // Pair 0 only warms the file cache.
    for (int i = 0; i <= pairs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int side = (i % 2) ? 1 - k : k;
            const auto sample = measure(programs[side], server.display());
            if (!sample) {
                std::fprintf(stderr, "bench_startup: %s showed no first frame\n",
                             qPrintable(programs[side]));
                return 1;
            }
            if (i > 0) {
                startup[side].push_back(sample->startupMs);
                resident[side].push_back(sample->residentKiB);
            }
        }
    }
    printFigure("startup", "ms", 1, 1.3, startup[0], startup[1]);
    printFigure("memory", "MiB", 1.0 / 1024, 1.2, resident[0], resident[1]);
    return 0;
}
