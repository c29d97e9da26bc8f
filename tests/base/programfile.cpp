// Says where the running program finds itself, one line each: its
// executable, the module that holds its own code, the module that holds the
// base library's code, and the folders its own libraries are looked for in,
// separated by "|". Runs without a QCoreApplication, as a worker thread or a
// library's constructor would ask.

#include "libraryfolders.h"
#include "modulefile.h"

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
    say(vbase::ExecutableFile());
    say(vbase::ModuleFileOf(&anchor));
    say(vbase::ModuleFileOf(
        reinterpret_cast<const void *>(reinterpret_cast<quintptr>(&vbase::ExecutableFile))));
    say(vbase::ProgramLibraryFolders(vbase::ExecutableFolder()).join(u'|'));
    return 0;
}
