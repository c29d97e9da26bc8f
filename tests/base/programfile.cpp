// Says where the running program finds itself, one line each: its
// executable, the module that holds its own code, the module that holds the
// base library's code, and the folders its own libraries are looked for in,
// separated by "|". Runs without a QCoreApplication, as a worker thread or a
// library's constructor would ask.

#include "libraryfolders.h"
#include "platform.h"

#include <cstdio>

namespace {

const char anchor = 0;

void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
}

} // namespace

int main()
{
    say(tk::ExecutableFile());
    say(tk::ModuleFileOf(&anchor));
    say(tk::ModuleFileOf(
        reinterpret_cast<const void *>(reinterpret_cast<quintptr>(&tk::ExecutableFile))));
    say(tk::ProgramLibraryFolders(tk::ExecutableFolder()).join(u'|'));
    return 0;
}
