#include "modulefile.h"

#include "libraryfolders.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <link.h>
#endif
#if defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif
#endif

namespace vbase {

namespace {

// path made canonical; an absolute path whose file is gone stays as it is,
// cleaned. Anything that is not absolute is empty.
QString absoluteFile(const QString &path)
{
    if (!IsAbsoluteFilePath(path))
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The executable's path as the system reports it, not yet checked.
QString reportedExecutable()
{
#if defined(Q_OS_WIN)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
#elif defined(Q_OS_LINUX)
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (size_t(length) < buffer.size()) {
            QString path = QFile::decodeName(QByteArray(buffer.data(), qsizetype(length)));
            // The kernel's mark of a file removed since it was started (an
            // upgrade replaced it): its folder is still the program's.
            const QLatin1String removed(" (deleted)");
            if (path.endsWith(removed) && !QFileInfo::exists(path))
                path.chop(removed.size());
            return path;
        }
        if (buffer.size() >= (size_t(1) << 16))
            return {};
        buffer.resize(buffer.size() * 2);
    }
#elif defined(Q_OS_MACOS)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    return QFile::decodeName(buffer.data());
#else
    return {};
#endif
}

} // namespace

QString ExecutableFile()
{
    // The executable of a running process does not change.
    static const QString file = absoluteFile(reportedExecutable());
    return file;
}

QString ExecutableFolder()
{
    const QString file = ExecutableFile();
    return file.isEmpty() ? QString() : QFileInfo(file).path();
}

QString ModuleFileOf(const void *address)
{
    if (!address)
        return {};
#if defined(Q_OS_WIN)
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    if (module == GetModuleHandleW(nullptr))
        return ExecutableFile();
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return {};
    return absoluteFile(QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length))));
#else
    // For the main program the loader's file name is the name it was started
    // by (argv[0]), often a bare name that would resolve against the current
    // folder; the system's own answer is taken instead.
    Dl_info info{};
#if defined(__GLIBC__)
    // The main program's entry in the link map is the one without a name.
    link_map *map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    if (map && map->l_name && !*map->l_name)
        return ExecutableFile();
#else
    if (dladdr(address, &info) == 0)
        return {};
#if defined(Q_OS_MACOS)
    if (info.dli_fbase == _dyld_get_image_header(0))
        return ExecutableFile();
#endif
#endif
    if (!info.dli_fname || !*info.dli_fname)
        return {};
    return absoluteFile(QFile::decodeName(info.dli_fname));
#endif
}

} // namespace vbase
