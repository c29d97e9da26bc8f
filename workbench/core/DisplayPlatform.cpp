#include "DisplayPlatform.h"

QByteArray ChooseDisplayPlatform(const QStringList &arguments,
                                 const QProcessEnvironment &environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    // Qt reads "-platform name", with one dash or two; the first argument is
    // the program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-platform") ||
            arguments.at(i) == QLatin1String("--platform"))
            return {};
    }
    // Without an X display there is no XWayland to run through.
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return {};
    const bool wayland =
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE"))
                .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
    return wayland ? QByteArrayLiteral("xcb") : QByteArray();
}
