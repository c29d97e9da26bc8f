#pragma once

// Driving a modal window from inside its own event loop: the test arms the
// action before the call that opens the window and blocks until it closes.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

// Runs action on the modal window of type Window as soon as it is open and
// visible; a window the action left open is then rejected, so the blocking
// call always returns.
template <class Window> void whenModalOpens(const std::function<void(Window &)> &action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        const QPointer<QDialog> dialog = window;
        action(*window);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}
