// Part of every test program (vantrel_add_test): before main runs, the
// program gets a home folder of its own, empty and removed when it ends, and
// Qt's test mode, which keeps settings, data and caches under that home. So
// no run shares its settings, a folder dialog's history or a component
// registry with another run on the machine, such as a second clone's suite,
// and none touches the user's own. The programs a test starts inherit the
// home.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

struct PrivateHome
{
    PrivateHome()
    {
        if (!home.isValid()) {
            std::fputs("no home folder of the test's own\n", stderr);
            std::exit(1);
        }
        qputenv("HOME", QFile::encodeName(home.path()));
        QStandardPaths::setTestModeEnabled(true);
    }

    const QTemporaryDir home{QDir::tempPath() + QStringLiteral("/test-home-XXXXXX")};
};

const PrivateHome privateHome;

} // namespace
