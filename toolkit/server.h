#pragma once

// What a control library's four exported entry points hand to the toolkit.
// A library keeps one LibraryDescriptor and forwards each entry point to the
// matching Server* function; no code of its controls runs in them.

#include "toolkit_export.h"
#include "typelib.h"

#include <QString>
#include <QUuid>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>

namespace tk {

class UserControl;

using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kClassNotAvailable = static_cast<HResult>(0x80040111u);
inline constexpr HResult kRegistryWriteFailed = static_cast<HResult>(0x80040151u);

// A GUID in the layout that crosses the C entry points.
struct GuidC
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
TOOLKIT_EXPORT GuidC ToGuidC(const QUuid &uuid);
TOOLKIT_EXPORT QUuid FromGuidC(const GuidC &guid);

// A class object: creates instances of one class.
class TOOLKIT_EXPORT ClassFactory
{
public:
    virtual ~ClassFactory();
    // A new instance, or nullptr. The caller owns it.
    virtual UserControl *CreateInstance(QWidget *parent) = 0;
};

// One creatable class of a library.
struct ClassEntry
{
    QUuid clsid;
    std::function<UserControl *(QWidget *parent)> create;
};

// Everything a library tells the toolkit about itself.
struct LibraryDescriptor
{
    TypeLibrary typeLibrary;
    QList<ClassEntry> classes;
    QString fileVersion;       // "1.0.0.5"
    QString internalName;      // file name without extension
    QString toolboxResource;   // Qt resource path of the toolbox bitmap
    // Instances and class objects alive; DllCanUnloadNow answers from it.
    mutable std::atomic<int> liveObjects{0};
};

TOOLKIT_EXPORT HResult ServerRegister(const LibraryDescriptor &library);
TOOLKIT_EXPORT HResult ServerUnregister(const LibraryDescriptor &library);
TOOLKIT_EXPORT HResult ServerGetClassObject(const LibraryDescriptor &library, const GuidC *clsid,
                                            const GuidC *iid, void **object);
TOOLKIT_EXPORT HResult ServerCanUnloadNow(const LibraryDescriptor &library);

} // namespace tk

// The four entry points a control library exports with C linkage.
extern "C" {
using DllRegisterServerFn = std::int32_t (*)();
using DllUnregisterServerFn = std::int32_t (*)();
using DllGetClassObjectFn = std::int32_t (*)(const tk::GuidC *clsid, const tk::GuidC *iid, void **object);
using DllCanUnloadNowFn = std::int32_t (*)();
}
