#include "platform.h"

#include <QFileInfo>
#include <iterator>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tk {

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
    wchar_t buffer[32768];
    const DWORD length = GetModuleFileNameW(module, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length >= std::size(buffer))
        return {};
    const QString path = QString::fromWCharArray(buffer, int(length));
#else
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {};
    const QString path = QFile::decodeName(info.dli_fname);
#endif
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace tk
