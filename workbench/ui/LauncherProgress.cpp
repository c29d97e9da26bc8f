#include "LauncherProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>

namespace {

// A launcher shows no finer steps than these, so finer changes are not sent.
constexpr int kSteps = 100;

// A desktop with a launcher that shows progress has a session bus, named in
// the environment or at its usual place; none is ever started for this.
bool sessionBusExpected()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

LauncherProgress::LauncherProgress(const QString &desktopFile)
    : m_appUri(QStringLiteral("application://") + desktopFile)
{
}

LauncherProgress::~LauncherProgress()
{
    clear();
}

void LauncherProgress::setProgress(double fraction)
{
    if (fraction < 0) {
        clear();
        return;
    }
    const int steps = int(std::min(fraction, 1.0) * kSteps);
    if (m_shown && steps == m_sentSteps)
        return;
    m_shown = true;
    m_sentSteps = steps;
    send(double(steps) / kSteps, true);
}

void LauncherProgress::clear()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_sentSteps = -1;
    send(0.0, false);
}

void LauncherProgress::send(double fraction, bool visible)
{
    if (!sessionBusExpected())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(
        QStringLiteral("/org/vantrel/Vantrel/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    update << m_appUri
           << QVariantMap{{QStringLiteral("progress"), fraction},
                          {QStringLiteral("progress-visible"), visible}};
    bus.send(update);
}
