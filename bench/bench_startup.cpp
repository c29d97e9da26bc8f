// Vantrel's start-up against a bare Qt Widgets program showing one QLabel
// (startup_reference), both on an Xvfb server the benchmark starts itself,
// measured from outside as another X client sees them:
//   startup  from just before the process is started to the moment the whole
//            area of its first top-level window has been drawn, as the Damage
//            extension reports it (the union of the damaged rectangles since
//            the window was created covers the window);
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
#include <map>
#include <optional>
#include <vector>

#include <poll.h>
// Xlib's macros (Bool, Status, None...) stay below every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

using benchfigures::median;
using benchfigures::residentKiB;

long long steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

// The benchmark's own connection to the server, watching the top-level
// windows that clients create and the drawing into them.
class DamageWatch
{
public:
    explicit DamageWatch(const QString &display)
    {
        m_display = XOpenDisplay(display.toLocal8Bit().constData());
        if (!m_display)
            return;
        // A window may go before its damage object is made (BadWindow): it
        // is just not measured.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        int error = 0;
        int major = 1, minor = 1;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error) ||
            !XDamageQueryVersion(m_display, &major, &minor)) {
            XCloseDisplay(m_display);
            m_display = nullptr;
            return;
        }
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~DamageWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    DamageWatch(const DamageWatch &) = delete;
    DamageWatch &operator=(const DamageWatch &) = delete;

    bool ok() const { return m_display != nullptr; }

    // Forgets every window seen so far (those of processes that have ended).
    void reset()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        // The server frees a window's damage objects with the window.
        m_windows.clear();
        XSync(m_display, False);
    }

    // Waits until a top-level window created since reset() has been drawn
    // over its whole area; the steady clock's nanoseconds then, or nullopt
    // after timeoutMs.
    std::optional<long long> waitForWholeWindow(int timeoutMs)
    {
        const long long deadline = steadyNanoseconds() + (long long)timeoutMs * 1000000;
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (handle(event))
                    return steadyNanoseconds();
            }
            const long long left = deadline - steadyNanoseconds();
            if (left <= 0)
                return std::nullopt;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left / 1000000 + 1, 1000)));
        }
    }

private:
    struct Watched
    {
        Damage damage = 0;
        int width = 0;
        int height = 0;
        std::vector<bool> drawn; // width * height pixels
        long long left = 0;      // pixels not drawn yet
    };

    // True once event completes the drawing of a window's whole area.
    bool handle(const XEvent &event)
    {
        if (event.type == CreateNotify) {
            const XCreateWindowEvent &created = event.xcreatewindow;
            if (created.parent != DefaultRootWindow(m_display))
                return false;
            // Watched from its creation, so no drawing into it can be missed.
            Watched &watched = m_windows[created.window];
            watched.damage = XDamageCreate(m_display, created.window, XDamageReportRawRectangles);
            XFlush(m_display);
            return false;
        }
        if (event.type == DestroyNotify) {
            m_windows.erase(event.xdestroywindow.window);
            return false;
        }
        if (event.type != m_damageEvent + XDamageNotify)
            return false;
        const auto &damaged = reinterpret_cast<const XDamageNotifyEvent &>(event);
        const auto found = m_windows.find(damaged.drawable);
        if (found == m_windows.end())
            return false;
        Watched &watched = found->second;
        // A window that changes size must be drawn whole at its new size.
        if (damaged.geometry.width != watched.width || damaged.geometry.height != watched.height) {
            watched.width = damaged.geometry.width;
            watched.height = damaged.geometry.height;
            watched.drawn.assign(size_t(watched.width) * size_t(watched.height), false);
            watched.left = (long long)watched.width * watched.height;
        }
        const int x0 = std::max(0, int(damaged.area.x));
        const int y0 = std::max(0, int(damaged.area.y));
        const int x1 = std::min(watched.width, damaged.area.x + int(damaged.area.width));
        const int y1 = std::min(watched.height, damaged.area.y + int(damaged.area.height));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                std::vector<bool>::reference pixel =
                    watched.drawn[size_t(y) * size_t(watched.width) + size_t(x)];
                if (!pixel) {
                    pixel = true;
                    --watched.left;
                }
            }
        }
        return watched.width > 1 && watched.height > 1 && watched.left == 0;
    }

    Display *m_display = nullptr;
    int m_damageEvent = 0;
    std::map<Window, Watched> m_windows;
};

// Starts program on display, waits until its window has been drawn whole,
// lets it idle for a second, reads its resident memory and ends it.
std::optional<Sample> measure(const QString &program, const QString &display, DamageWatch &watch)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);

    watch.reset();
    const long long started = steadyNanoseconds();
    process.start(program, {});
    const std::optional<long long> drawn = watch.waitForWholeWindow(30000);
    std::optional<Sample> sample;
    if (drawn) {
        const double startupMs = double(*drawn - started) / 1e6;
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
    DamageWatch watch(server.display());
    if (!watch.ok()) {
        std::fprintf(stderr, "bench_startup: no Damage extension on %s\n",
                     qPrintable(server.display()));
        return 1;
    }

    std::vector<double> startup[2], resident[2];
    // Pair 0 only warms the file cache.
    for (int i = 0; i <= pairs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const int side = (i % 2) ? 1 - k : k;
            const auto sample = measure(programs[side], server.display(), watch);
            if (!sample) {
                std::fprintf(stderr, "bench_startup: %s drew no whole window\n",
                             qPrintable(programs[side]));
                return 1;
            }
            if (i > 0) {
                startup[side].push_back(sample->startupMs);
                resident[side].push_back(sample->residentKiB);
            }
        }
    }
    printFigure("startup", "ms", 1, 1.2, startup[0], startup[1]);
    printFigure("memory", "MiB", 1.0 / 1024, 1.2, resident[0], resident[1]);
    return 0;
}
