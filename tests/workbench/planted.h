#pragma once

// The planted library (plantedmodule.cpp): copies of it under every name the
// program's download module and control library go by, put into the folder
// a program is started from, and the marker file it leaves when loaded.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QString>
#include <QStringList>

namespace planted {

// Names the marker file for every process that inherits it.
constexpr char kMarkerVariable[] = "VANTREL_PLANTED_MARKER";

// The names a module search could pick up: the download module's and the
// control library's, with and without the platform's prefix and suffix.
inline QStringList names()
{
    return {QStringLiteral("libvantrel_curlfetch.so"),
            QStringLiteral("vantrel_curlfetch"),
            QStringLiteral("vantrel_curlfetch.so"),
            QStringLiteral("libFadewell.so"),
            QStringLiteral("Fadewell"),
            QStringLiteral("libFadewell.so.1")};
}

// Copies the planted library into folder under each of names(); false when
// one cannot be made.
inline bool plantIn(const QString &folder)
{
    for (const QString &name : names()) {
        if (!QFile::copy(QStringLiteral(PLANTED_MODULE), folder + u'/' + name))
            return false;
    }
    return true;
}

// What the marker file says: which process loaded which copy; empty when no
// copy was ever loaded.
inline QString loads(const QString &marker)
{
    QFile file(marker);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Loads a copy of the planted library, beside which nothing is ever looked
// for, into this process with marker as its marker file: true when the
// marker then tells of it, so a test that sees no marker has seen no load.
inline bool leavesMarker(const QString &folder, const QString &marker)
{
    const QString copy = folder + QStringLiteral("/planted-proof.so");
    if (!QFile::copy(QStringLiteral(PLANTED_MODULE), copy))
        return false;
    const bool wasSet = qEnvironmentVariableIsSet(kMarkerVariable);
    const QByteArray before = qgetenv(kMarkerVariable);
    qputenv(kMarkerVariable, QFile::encodeName(marker));
    QLibrary library(copy);
    const bool loaded = library.load();
    if (wasSet)
        qputenv(kMarkerVariable, before);
    else
        qunsetenv(kMarkerVariable);
    return loaded && loads(marker).contains(copy);
}

} // namespace planted
