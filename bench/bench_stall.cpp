// How long the window's event loop can go without a turn while an item is
// fetched: the longest gap between ticks of a 1 ms timer on the window's
// thread during a large download from a loopback server (an archive link
// dropped on the Zip icon) and during a large local copy (a file dropped on
// the Image icon). The project is the strip itself, with its progress window;
// the reference is the same transfer made on the window's thread
// (DownloadFile), which holds the loop for the whole of it.
//
// bench/run starts the server and sets:
//   VANTREL_BENCH_URL     address of the served file
//   VANTREL_BENCH_SOURCE  the same file on disk (the copy's source)
//   VANTREL_BENCH_DIR     folder for the targets
//   VANTREL_BENCH_PAIRS   measurements of each side per figure (default 5)
// Each figure gives the median of each side's longest gap and of the
// per-pair ratios; the goal is the project's longest gap itself.

#include "DropIcon.h"
#include "Form1.h"
#include "modDLfromInternet.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double goalMs = 50;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs the event loop while begin's work lasts; begin is called from inside
// the loop and must call done(ok) when the work has ended. Returns the
// longest gap between timer ticks in milliseconds, negative when the work
// failed.
double longestGap(const std::function<void(std::function<void(bool)> done)> &begin)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    bool ok = false;
    clock.start();
    ticker.start();
    QTimer::singleShot(0, &loop, [&] {
        begin([&](bool result) {
            ok = result;
            // The gap that ends with the work counts too.
            tick();
            loop.quit();
        });
    });
    loop.exec();
    return ok ? double(longest) / 1e6 : -1;
}

// Drops mime on the icon the way the window system does.
void drop(DropIcon *icon, const QMimeData &mime)
{
    const QPoint centre = icon->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    QDragEnterEvent enter(centre, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &enter);
    QDropEvent dropped(QPointF(centre), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &dropped);
}

using Work = std::function<void(std::function<void(bool)>)>;

bool figure(const char *name, int pairs, const Work &project, const Work &reference,
            const QString &target)
{
    const qint64 size = QFileInfo(qEnvironmentVariable("VANTREL_BENCH_SOURCE")).size();
    std::vector<double> projectMs, referenceMs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double gaps[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int s = (i % 2) ? 1 - k : k;
            QFile::remove(target);
            QProcess::execute(QStringLiteral("sync"), {});
            gaps[s] = longestGap(s == 0 ? project : reference);
            if (gaps[s] < 0 || QFileInfo(target).size() != size) {
                std::fprintf(stderr, "%s: %s failed\n", name, s == 0 ? "project" : "reference");
                return false;
            }
        }
        projectMs.push_back(gaps[0]);
        referenceMs.push_back(gaps[1]);
        ratios.push_back(gaps[0] / gaps[1]);
    }
    std::printf("figure %s: project %.1f ms, reference %.1f ms, ratio %.4f (goal <= %.0f ms)\n",
                name, median(projectMs), median(referenceMs), median(ratios), goalMs);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString url = qEnvironmentVariable("VANTREL_BENCH_URL");
    const QString source = qEnvironmentVariable("VANTREL_BENCH_SOURCE");
    const QString dir = qEnvironmentVariable("VANTREL_BENCH_DIR");
    if (url.isEmpty() || source.isEmpty() || dir.isEmpty()) {
        std::fprintf(stderr, "bench_stall: run through bench/run, which starts the server\n");
        return 2;
    }
    const int n = qEnvironmentVariableIsSet("VANTREL_BENCH_PAIRS")
                      ? std::max(1, qEnvironmentVariableIntValue("VANTREL_BENCH_PAIRS"))
                      : 5;
    QDir().mkpath(dir);
    Form1 form(dir);
    form.show();
    QMimeData name;
    name.setText(QStringLiteral("stall"));
    drop(form.Image(1), name);

    // The project: the item dropped on the strip, which fetches it and logs it.
    const auto dropped = [&form](int icon, const QMimeData &mime) {
        return [&form, icon, &mime](std::function<void(bool)> done) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(&form, &Form1::itemEnded, [&form, connection, done] {
                QObject::disconnect(*connection);
                done(form.LogText().endsWith(QLatin1String("> Succes!")));
            });
            drop(form.Image(icon), mime);
        };
    };
    // The reference: the same fetch on the window's thread.
    const auto blocking = [](const QString &from, const QString &to) {
        return [from, to](std::function<void(bool)> done) { done(DownloadFile(from, to)); };
    };

    QMimeData link;
    link.setText(url);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(source)});
    // The Zip item is named with ".zip", the Image item with the last four
    // characters of its source.
    const QString zipTarget = dir + QStringLiteral("/stall.zip");
    const QString copyTarget = dir + QStringLiteral("/stall") + source.right(4);
    bool ok = figure("stall-download", n, dropped(4, link), blocking(url, zipTarget), zipTarget);
    ok = figure("stall-copy", n, dropped(3, file), blocking(source, copyTarget), copyTarget) && ok;
    QFile::remove(zipTarget);
    QFile::remove(copyTarget);
    return ok ? 0 : 1;
}
