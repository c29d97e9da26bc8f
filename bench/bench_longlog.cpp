// A day of collecting: the strip with a log of 100,000 lines (longlog_program).
//   log-100000-memory  resident memory the log adds to the idle window, against
//                      the goal of 16 MiB;
//   exit-100000        from the Exit command to the end of the process, which
//                      saves dl.log and the settings, each replacing an
//                      earlier file, against cp of that dl.log onto an
//                      existing file (the process started and ended).
// The two alternate, VANTREL_BENCH_PAIRS pairs (default 5) after a warm-up
// pair; each figure gives the median, and the load average with it. The files
// are written into VANTREL_BENCH_DIR (bench/run's), else a temporary folder.

#include "benchfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using benchfigures::median;

struct ExitSample
{
    double memoryMiB;
    double exitMs;
};

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll().split(' ').value(0));
}

std::optional<ExitSample> runProgram(const QString &program, const QString &folder)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardOutput);
    process.start(program, {folder});
    if (!process.waitForStarted(30000))
        return std::nullopt;
    QByteArray out;
    while (!out.contains("ready\n") && process.waitForReadyRead(300000))
        out += process.readAllStandardOutput();
    if (!out.contains("ready\n"))
        return std::nullopt;
    double memoryKiB = -1;
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("memory "))
            memoryKiB = line.mid(7).toDouble();
    }
    QElapsedTimer timer;
    timer.start();
    process.write("\n");
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return ExitSample{memoryKiB / 1024, ms};
}

std::optional<double> copyMs(const QString &from, const QString &onto)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start(QStringLiteral("cp"), {from, onto});
    if (!cp.waitForFinished(60000) || cp.exitCode() != 0)
        return std::nullopt;
    return double(timer.nsecsElapsed()) / 1e6;
}

void printFigure(const char *name, const char *unit, double project, double reference, double ratio,
                 double goal, const QString &load)
{
    std::printf("figure %s: project %.1f %s, reference %.1f %s, ratio %.3f (goal <= %.1f), "
                "load %s\n",
                name, project, unit, reference, unit, ratio, goal, qPrintable(load));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int pairs = benchfigures::pairs(1);
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/longlog_program");
    QTemporaryDir scratch(qEnvironmentVariableIsSet("VANTREL_BENCH_DIR")
                              ? qEnvironmentVariable("VANTREL_BENCH_DIR") +
                                    QStringLiteral("/longlog-XXXXXX")
                              : QDir::tempPath() + QStringLiteral("/longlog-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString folder = scratch.path();
    const QString log = folder + QStringLiteral("/dl.log");
    const QString copy = folder + QStringLiteral("/dl-copy.log");

    std::vector<double> memory, exitMs, cpMs, ratios;
    QString loads;
    // Pair 0 leaves the dl.log and the settings that the later pairs replace.
    for (int i = 0; i <= pairs; ++i) {
        std::optional<ExitSample> sample;
        std::optional<double> cp;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (i % 2 == 0))
                sample = runProgram(program, folder);
            else if (QFile::exists(log))
                cp = copyMs(log, copy);
            else
                cp = 0;
        }
        if (!sample || !cp) {
            std::fprintf(stderr, "bench_longlog: pair %d failed\n", i);
            return 1;
        }
        if (i == 0)
            continue;
        memory.push_back(sample->memoryMiB);
        exitMs.push_back(sample->exitMs);
        cpMs.push_back(*cp);
        ratios.push_back(sample->exitMs / *cp);
        loads += (loads.isEmpty() ? QString() : QStringLiteral("/")) + loadAverage();
    }
    printFigure("log-100000-memory", "MiB", median(memory), 16, median(memory) / 16, 1, loads);
    printFigure("exit-100000", "ms", median(exitMs), median(cpMs), median(ratios), 2, loads);
    return 0;
}
