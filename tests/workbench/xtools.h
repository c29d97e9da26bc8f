#pragma once

// The X tools the tests of real windows look through: xdotool, xwininfo and
// xprop, each run to its end.

#include "testlimit.h"

#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace xtools {

// Runs a tool to its end; its standard output, trimmed, when it succeeded.
inline std::optional<QString> run(const QString &name, const QStringList &args)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(name), args);
    if (!process.waitForFinished(testlimit::untilTheTestEnds()) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// What a tool printed; empty when it failed.
inline QString tool(const QString &name, const QStringList &args)
{
    return run(name, args).value_or(QString());
}

// The place and size of a window's own area on the screen, from xwininfo.
inline QRect geometryOf(const QString &window)
{
    const QString info = tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    const auto number = [&](const char *label) {
        const QRegularExpression line(QLatin1String(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    return {number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
            number("Height")};
}

// The window with its frame, as the window manager reports the frame
// (_NET_FRAME_EXTENTS: left, right, top, bottom); an empty rectangle while
// it reports none.
inline QRect frameGeometryOf(const QString &window)
{
    const QString extents = tool(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                           QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!match.hasMatch())
        return {};
    const int left = match.captured(1).toInt();
    const int right = match.captured(2).toInt();
    const int top = match.captured(3).toInt();
    const int bottom = match.captured(4).toInt();
    return geometryOf(window).adjusted(-left, -top, right, bottom);
}

} // namespace xtools
