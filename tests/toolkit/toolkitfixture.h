#pragma once

// Shared set-up of the tests that load the probe library: a private registry
// location, and registering the probe through its own entry point.

#include "probeids.h"
#include "registry.h"
#include "server.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace fixture {

inline QString probeFile()
{
    return QFileInfo(QStringLiteral(PROBE_FILE)).canonicalFilePath();
}
inline QString noEntryFile()
{
    return QFileInfo(QStringLiteral(NOENTRY_FILE)).canonicalFilePath();
}

// Test mode puts the registry under $HOME/.qttest; a home of its own keeps
// test programs that run side by side from sharing one registry file.
inline void isolateRegistry(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
}

inline void clearRegistry()
{
    QFile::remove(tk::ComponentRegistry::DefaultPath());
}

// Runs one of the probe's registration entry points, as a setup program
// would, and lets go of the library again.
inline tk::HResult runProbeEntry(const char *entry)
{
    QLibrary library(probeFile());
    if (!library.load())
        return tk::kFail;
    const auto fn = reinterpret_cast<DllRegisterServerFn>(library.resolve(entry));
    const tk::HResult hr = fn ? fn() : tk::kFail;
    library.unload();
    return hr;
}

// An entry point of a library, resolved through a load of the caller's own
// that is given back at once: the pointer stays good only as long as someone
// else keeps the library loaded. Calling it after that crashes.
template <typename Fn>
Fn borrowedEntry(const QString &file, const char *entry)
{
    QLibrary library(file);
    const auto fn = reinterpret_cast<Fn>(library.resolve(entry));
    library.unload();
    return fn;
}

} // namespace fixture
