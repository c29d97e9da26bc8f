// How long one very long name keeps the window busy. Each step is a real
// drop on the FileName icon (or a scroll of the log pane), timed until the
// window has painted it:
//   filename-drop-1mb            1 MB of text dropped on a fresh window;
//   log-20000-1mb-drop           the same drop on a log of 20,000 entries, so
//                                that the log holds one 1 MB line among them
//                                (the pane shows its first 100,000 characters);
//   log-20000-1mb-next-drop      the next name's drop on that log, whose line
//                                starts right after the 1 MB line;
//   log-20000-1mb-scroll         scrolling that log to the long line's end,
//                                to its top and back to its bottom;
//   description-drop-50mb        a 50 MB one-line description dropped on the
//                                Text icon, written to its file;
//   filename-drop-20mb           a 20 MB name dropped on the FileName icon.
// The last two also give the most memory the drop took beyond what the
// process held before it (the dropped text itself included), against four
// times the text's size.
//
// The reference is the one second after which a user takes the window for
// hung; the goal asks for well under it (the two very large drops: within it). Each figure gives
// the median of VANTREL_BENCH_PAIRS runs (default and at least 5), each on a new window.
// BENCH_SCALE (0 < scale <= 1) shrinks the sizes for a quick look; the
// figures then no longer speak to the goal.

#include "DropIcon.h"
#include "Form1.h"
#include "modIniFile.h"

#include "benchfigures.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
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

void figure(const char *name, const std::vector<double> &ms, double goal = goalRatio)
{
    const double project = median(ms);
    std::printf("figure %s: project %.1f ms, reference %.0f ms, ratio %.3f (goal <= %.1f)\n", name,
                project, referenceMs, project / referenceMs, goal);
    std::fflush(stdout);
}

// The most memory a step took, against a reference (four times the text).
void memoryFigure(const char *name, const std::vector<double> &mib, double referenceMib)
{
    const double project = median(mib);
    std::printf("figure %s: project %.1f MiB, reference %.1f MiB, ratio %.3f (goal <= 1.0)\n", name,
                project, referenceMib, project / referenceMib);
    std::fflush(stdout);
}

// A line "Name:   123 kB" of /proc/self/status, in MiB; -1 when it is missing.
double statusMib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// MiB of memory beyond the resident set before step at the step's busiest
// moment: the kernel's high-water mark is reset first.
double peakMib(const std::function<void()> &step)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const double before = statusMib("VmRSS");
    step();
    return statusMib("VmHWM") - before;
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
void dropText(Form1 &form, int n, const QMimeData &mime)
{
    DropIcon *icon = form.Image(n);
    const QPoint centre = icon->rect().center();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(centre, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &enter);
    QDropEvent drop(QPointF(centre), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &drop);
}

void dropName(Form1 &form, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    dropText(form, 1, mime);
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

    // The very large drops, each on a window of its own. The dragged text
    // exists before the drop, as the drag source holds it.
    const qsizetype descriptionLength = qsizetype(50000000 * scale());
    const qsizetype hugeNameLength = qsizetype(20000000 * scale());
    std::vector<double> descriptionMs, descriptionMib, hugeNameMs, hugeNameMib;
    for (int run = 0; run < runs(); ++run) {
        {
            Form1 form(setupWith(settings, dest));
            form.show();
            dropName(form, QStringLiteral("My Project"));
            paint(form);
            QMimeData mime;
            // One line, as a page's description may come: no line break at all.
            mime.setText(QStringLiteral("A description. ")
                             .repeated(descriptionLength / 16 + 1)
                             .left(descriptionLength));
            descriptionMib.push_back(peakMib(
                [&] { descriptionMs.push_back(timed(form, [&] { dropText(form, 2, mime); })); }));
            QFile written(dest.filePath(QStringLiteral("My_Project_about.txt")));
            if (!written.open(QIODevice::ReadOnly) ||
                written.readAll() != mime.text().toUtf8() + "\r\n") {
                std::fprintf(stderr, "bench_longdrop: the description was not written exactly\n");
                return 1;
            }
        }
        {
            Form1 form(setupWith(settings, dest));
            form.show();
            paint(form);
            QMimeData mime;
            mime.setText(longName(hugeNameLength));
            hugeNameMib.push_back(peakMib(
                [&] { hugeNameMs.push_back(timed(form, [&] { dropText(form, 1, mime); })); }));
            if (form.BaseName() != mime.text() ||
                !form.LogText().endsWith(u'<' + mime.text() + u'>')) {
                std::fprintf(stderr, "bench_longdrop: the huge name was not taken and logged\n");
                return 1;
            }
        }
    }

    figure("filename-drop-1mb", freshDrop);
    figure("log-20000-1mb-drop", logDrop);
    figure("log-20000-1mb-next-drop", nextDrop);
    figure("log-20000-1mb-scroll", scroll);
    figure("description-drop-50mb", descriptionMs, 1.0);
    memoryFigure("description-drop-50mb-memory", descriptionMib, 4 * descriptionLength / 1048576.0);
    figure("filename-drop-20mb", hugeNameMs, 1.0);
    memoryFigure("filename-drop-20mb-memory", hugeNameMib, 4 * hugeNameLength / 1048576.0);
    return 0;
}
