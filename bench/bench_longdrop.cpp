// How long one very long name keeps the window busy. Each step is a real
// drop on the FileName icon (or a scroll of the log pane), timed until the
// window has painted it:
//   filename-drop-1mb            1 MB of text dropped on a fresh window;
//   log-20000-1mb-drop           the same drop on a log of 20,000 entries, so
//                                that the log holds one 1 MB line among them;
//   log-20000-1mb-next-drop      the next name's drop on that log, whose line
//                                starts right after the 1 MB line;
//   log-20000-1mb-scroll         scrolling that log to the long line's end,
//                                to its top and back to its bottom.
//
// The reference is the one second after which a user takes the window for
// hung; the goal asks for well under it. Each figure gives the median of
// VANTREL_BENCH_PAIRS runs (default and at least 5), each on a new window.
// BENCH_SCALE (0 < scale <= 1) shrinks the sizes for a quick look; the
// figures then no longer speak to the goal.

#include "DropIcon.h"
#include "Form1.h"
#include "modIniFile.h"

#include "benchfigures.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr double referenceMs = 1000;
constexpr double goalRatio = 0.5;

double scale()
{
    bool ok = false;
    const double value = qEnvironmentVariable("BENCH_SCALE").toDouble(&ok);
    return ok && value > 0 && value <= 1 ? value : 1.0;
}

int runs()
{
    return benchfigures::pairs(5);
}

using benchfigures::median;

void figure(const char *name, const std::vector<double> &ms)
{
    const double project = median(ms);
    std::printf("figure %s: project %.1f ms, reference %.0f ms, ratio %.3f (goal <= %.1f)\n", name,
                project, referenceMs, project / referenceMs, goalRatio);
    std::fflush(stdout);
}

// Paints the whole window now, the log pane with it, and handles what the
// paint left pending.
void paint(Form1 &form)
{
    form.repaint();
    QApplication::processEvents();
}

// Milliseconds from the start of step until the window has painted its result.
double timed(Form1 &form, const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    paint(form);
    return double(timer.nsecsElapsed()) / 1e6;
}

// Drags text onto the FileName icon as the window system does: the drag
// enters, then drops.
void dropName(Form1 &form, const QString &text)
{
    DropIcon *icon = form.Image(1);
    QMimeData mime;
    mime.setText(text);
    const QPoint centre = icon->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(centre, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &enter);
    QDropEvent drop(QPointF(centre), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &drop);
}

// A name of length characters with nowhere to break it: no blank, no hyphen.
QString longName(qsizetype length)
{
    return QStringLiteral("Long_Name_").repeated(length / 10 + 1).left(length);
}

// A window whose settings file, in settings, names dest as the destination.
Form1Setup setupWith(const QTemporaryDir &settings, const QTemporaryDir &dest)
{
    Form1Setup setup;
    setup.settingsFile = settings.filePath(QStringLiteral("bench.ini"));
    WriteIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), dest.path(),
                  setup.settingsFile);
    return setup;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QTemporaryDir dest;
    const QTemporaryDir settings;
    const qsizetype length = std::max<qsizetype>(1000, qsizetype(1000000 * scale()));
    const int entries = std::max(100, int(20000 * scale()));
    const QString name = longName(length);
    const QString item = QStringLiteral("\r\n My_Project_about.txt\r\n> Succes!");

    std::vector<double> freshDrop, logDrop, nextDrop, scroll;
    for (int run = 0; run < runs(); ++run) {
        {
            Form1 form(setupWith(settings, dest));
            form.show();
            paint(form);
            freshDrop.push_back(timed(form, [&] { dropName(form, name); }));
            if (form.BaseName() != name) {
                std::fprintf(stderr, "bench_longdrop: the long name was not taken\n");
                return 1;
            }
        }

        Form1 form(setupWith(settings, dest));
        form.show();
        for (int i = 0; i < entries; ++i)
            form.AppendLog(item);
        paint(form);
        logDrop.push_back(timed(form, [&] { dropName(form, name); }));
        nextDrop.push_back(timed(form, [&] { dropName(form, QStringLiteral("My Project")); }));
        if (form.BaseName() != QLatin1String("My_Project") ||
            !form.LogText().endsWith(u'<' + name + QStringLiteral(">\r\n<My_Project>"))) {
            std::fprintf(stderr, "bench_longdrop: the log does not end in the two names\n");
            return 1;
        }

        auto *pane = form.findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
        if (!pane)
            return 1;
        QScrollBar *across = pane->horizontalScrollBar();
        QScrollBar *down = pane->verticalScrollBar();
        scroll.push_back(timed(form, [&] {
            across->setValue(across->maximum());
            paint(form);
            down->setValue(0);
            paint(form);
            down->setValue(down->maximum());
        }));
    }

    figure("filename-drop-1mb", freshDrop);
    figure("log-20000-1mb-drop", logDrop);
    figure("log-20000-1mb-next-drop", nextDrop);
    figure("log-20000-1mb-scroll", scroll);
    return 0;
}
