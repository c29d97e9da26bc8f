#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

// For the start-up benchmark: when the environment sets
// VANTREL_FIRST_PAINT_MARK, prints one line "first-paint <ns>" on stdout, the
// steady clock's time in nanoseconds once the window's first frame has been
// painted and handed to the window system. Header-only, so the benchmark's
// bare reference program marks its first frame with the very same code.
class FirstPaintMark : public QObject
{
public:
    // Watches window, which must outlive this object; does nothing unless the
    // variable is set.
    explicit FirstPaintMark(QWidget &window) : m_window(window)
    {
        if (qEnvironmentVariableIsSet("VANTREL_FIRST_PAINT_MARK"))
            window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Paint) {
            m_window.removeEventFilter(this);
            // The window's paint event comes first in a frame; a zero timer
            // fires once the whole frame, children included, is flushed.
            QTimer::singleShot(0, this, [] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::printf("first-paint %lld\n",
                            static_cast<long long>(
                                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
                std::fflush(stdout);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_window;
};
