#pragma once

// The file of the running program and of a loaded module, as the system
// reports them.

#include "base_export.h"

#include <QString>

namespace vbase {

// The canonical path of the running executable as the system reports it (on
// Linux /proc/self/exe), whatever name or folder the program was started by:
// never resolved against the current folder. Empty when the system cannot
// tell. Needs no QCoreApplication and may be called from any thread.
BASE_EXPORT QString ExecutableFile();

// The folder of ExecutableFile(); empty when that is unknown.
BASE_EXPORT QString ExecutableFolder();

// The canonical path of the executable or shared library whose image holds
// address (any function or static object of it): ExecutableFile() for the
// main program, the file the loader mapped for a library. Empty when it
// cannot be found, and when the loader knows the library only by a relative
// name: never a path relative to the current folder.
BASE_EXPORT QString ModuleFileOf(const void *address);

} // namespace vbase
