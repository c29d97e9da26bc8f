// How long the window's event loop can go without a turn while an item is
// fetched: the longest gap between ticks of a 1 ms timer on the window's
// thread during a large download from a loopback server (an archive link
// dropped on the Zip icon) and during a large local copy (a file dropped on
// the Image icon), with the strip's progress window up for most of it.
//
// The reference is the longest pause the strip may take, 50 ms; the goal asks
// for no more. (Made on the window's thread, as the program once did, the
// same transfers hold the loop for their whole length: 1.5 s and 0.5 s for
// 1 GiB on a fast machine.) Each figure gives the median of
// VANTREL_BENCH_PAIRS runs (default and at least 5).
//
// bench/run starts the server and sets:
//   VANTREL_BENCH_URL     address of the served file
//   VANTREL_BENCH_SOURCE  the same file on disk (the copy's source)
//   VANTREL_BENCH_DIR     folder for the targets

#include "DropIcon.h"
#include "Form1.h"
#include "modIniFile.h"

#include "benchfigures.h"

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
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The longest pause the strip may take.
constexpr double budgetMs = 50;

// Work that begins when called and calls done(ok) when it has ended.
using Work = std::function<void(std::function<void(bool)>)>;

using benchfigures::median;

// Runs the event loop while the work lasts, begun from inside the loop.
// Returns the longest gap between timer ticks in milliseconds, negative when
// the work failed.
double longestGap(const Work &begin)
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

bool figure(const char *name, int runs, const Work &work, const QString &target)
{
    const qint64 size = QFileInfo(qEnvironmentVariable("VANTREL_BENCH_SOURCE")).size();
    std::vector<double> gaps;
    for (int i = 0; i < runs; ++i) {
        QFile::remove(target);
        QProcess::execute(QStringLiteral("sync"), {});
        const double gap = longestGap(work);
        if (gap < 0 || QFileInfo(target).size() != size) {
            std::fprintf(stderr, "%s: the item was not stored\n", name);
            return false;
        }
        gaps.push_back(gap);
    }
    const double project = median(gaps);
    std::printf("figure %s: project %.1f ms, reference %.0f ms, ratio %.3f (goal <= 1.0)\n", name,
                project, budgetMs, project / budgetMs);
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
    const int n = benchfigures::pairs(5);
    QDir().mkpath(dir);
    // The window's settings, with the destination, in a folder of its own.
    const QTemporaryDir settings;
    Form1Setup setup;
    setup.settingsFile = settings.filePath(QStringLiteral("bench.ini"));
    WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), dir, setup.settingsFile);
    Form1 form(setup);
    form.show();
    QMimeData name;
    name.setText(QStringLiteral("stall"));
    drop(form.Image(1), name);

    // The item dropped on the strip, which fetches it and logs it.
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

    QMimeData link;
    link.setText(url);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(source)});
    // The Zip item is named with ".zip", the Image item with the last four
    // characters of its source.
    const QString zipTarget = dir + QStringLiteral("/stall.zip");
    const QString copyTarget = dir + QStringLiteral("/stall") + source.right(4);
    bool ok = figure("stall-download", n, dropped(4, link), zipTarget);
    ok = figure("stall-copy", n, dropped(3, file), copyTarget) && ok;
    QFile::remove(zipTarget);
    QFile::remove(copyTarget);
    return ok ? 0 : 1;
}
