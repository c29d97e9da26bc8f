// Get_File against the tools a user would pick instead: a download of a large
// file from a loopback server against `curl -s -o`, onto a new file and over
// an existing one (then against curl followed by `sync` of that file, since
// replacing a file is flushed first), and a local copy against `cp`.
//
// bench/run starts the server and sets:
//   VANTREL_BENCH_URL     address of the served file
//   VANTREL_BENCH_SOURCE  the same file on disk (the copy's source)
//   VANTREL_BENCH_DIR     folder for the targets, on the file system measured
//   VANTREL_BENCH_PAIRS   measurements of each side per figure (default 5)
// Project and reference runs alternate; each figure gives the median time of
// each side and the median of the per-pair ratios.

#include "clsDownload.h"

#include "benchfigures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using benchfigures::median;

bool run(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Milliseconds that step takes; negative when it failed.
double timed(const std::function<bool()> &step)
{
    QElapsedTimer timer;
    timer.start();
    const bool ok = step();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    return ok ? ms : -1;
}

struct Side
{
    std::function<void()> prepare; // not timed
    std::function<bool()> step;    // timed
    QString result;                // file that must hold the source's bytes
};

bool figure(const char *name, int pairs, qint64 expectedSize, const Side &project,
            const Side &reference)
{
    std::vector<double> projectMs, referenceMs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double times[2] = {};
        const Side *sides[2] = {&project, &reference};
        // Alternate which side goes first, so neither always finds the other's
        // write-back under way.
        for (int k = 0; k < 2; ++k) {
            const int s = (i % 2) ? 1 - k : k;
            sides[s]->prepare();
            run(QStringLiteral("sync"), {});
            times[s] = timed(sides[s]->step);
            if (times[s] < 0 || QFileInfo(sides[s]->result).size() != expectedSize) {
                std::fprintf(stderr, "%s: %s failed\n", name, s == 0 ? "project" : "reference");
                return false;
            }
        }
        projectMs.push_back(times[0]);
        referenceMs.push_back(times[1]);
        ratios.push_back(times[0] / times[1]);
    }
    std::printf("figure %s: project %.0f ms, reference %.0f ms, ratio %.3f (goal <= 1.05)\n", name,
                median(projectMs), median(referenceMs), median(ratios));
    std::fflush(stdout);
    return true;
}

} // namespace

int main()
{
    const QString url = qEnvironmentVariable("VANTREL_BENCH_URL");
    const QString source = qEnvironmentVariable("VANTREL_BENCH_SOURCE");
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR");
    if (url.isEmpty() || source.isEmpty() || dir.isEmpty()) {
        std::fprintf(stderr, "bench_transfer: run through bench/run, which starts the server\n");
        return 2;
    }
    const int n = benchfigures::pairs(1);
    const qint64 size = QFileInfo(source).size();
    QDir().mkpath(dir);
    const QString ours = dir + QStringLiteral("/project.bin");
    const QString theirs = dir + QStringLiteral("/reference.bin");
    const auto remove = [](const QString &path) { return [path] { QFile::remove(path); }; };
    const auto keep = [] {};

    const auto download = [&] { return clsDownload().Get_File(url, ours); };
    const auto curlDownload = [&] {
        return run(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-o"), theirs, url});
    };
    bool ok = figure("download-new", n, size, {remove(ours), download, ours},
                     {remove(theirs), curlDownload, theirs});
    // The targets of the last pair stay for the replacement.
    ok = figure("download-replace", n, size, {keep, download, ours},
                {keep, [&] { return curlDownload() && run(QStringLiteral("sync"), {theirs}); },
                 theirs}) &&
         ok;
    ok = figure("copy-new", n, size,
                {remove(ours), [&] { return clsDownload().Get_File(source, ours); }, ours},
                {remove(theirs),
                 [&] {
                     return run(QStringLiteral("cp"), {source, theirs});
                 },
                 theirs}) &&
         ok;
    QFile::remove(ours);
    QFile::remove(theirs);
    return ok ? 0 : 1;
}
