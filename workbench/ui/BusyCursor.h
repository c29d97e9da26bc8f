#pragma once

#include <QCursor>
#include <QGuiApplication>

// Shows the application-wide busy cursor for as long as it lives; the
// earlier cursor comes back on every way out of the scope.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
