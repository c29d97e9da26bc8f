/*
 * Polls the count of running transfers from a nested event loop until it reaches zero or time runs
 * out; separately, ends the process without unwinding.
 */
#include "ProgramEnd.h"

#include "DownloadJob.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// How often the wait looks whether the transfers have ended.
constexpr std::chrono::milliseconds kLookEvery{10};

} // namespace

bool LetTransfersEnd(std::chrono::milliseconds wait)
{
    if (DownloadJob::TransfersRunning() == 0)
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop] {
        if (DownloadJob::TransfersRunning() == 0)
            loop.quit();
    });
    look.start(kLookEvery);
    QTimer::singleShot(wait, &loop, &QEventLoop::quit);
    loop.exec();
    // Counted afresh, since the loop also ends on the timeout or a quit request.
    return DownloadJob::TransfersRunning() == 0;
}

void EndProcessNow(int status)
{
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    // quick_exit need not write out buffered stdio output, so that is flushed first.
    std::fflush(nullptr);
    std::quick_exit(status);
}
