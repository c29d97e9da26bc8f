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

// Interface identifiers a host asks DllGetClassObject for. A null iid also
// means the class factory. kIidTypeLibrary with a null class identifier
// yields the library's own type library (a const TypeLibrary *, owned by the
// library and valid while it stays loaded), the way a type library travels
// inside its file; that is how a host binds to a library it has not registered.
inline const QUuid kIidClassFactory{0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00,
                                    0x00,       0x00,   0x00,   0x00, 0x46};
inline const QUuid kIidTypeLibrary{0x5B0C3E7A, 0x2D41, 0x4F6B, 0x9A, 0x57, 0x1E,
                                   0x8C,       0x63,   0x0D,   0xB2, 0x94};

// A class object: creates instances of one class.
class TOOLKIT_EXPORT ClassFactory
{
public:
    virtual ~ClassFactory();
    // A new instance, or nullptr. The caller owns it.
    virtual UserControl *CreateInstance(QWidget *parent) = 0;
    // The type library that declares the class; nullptr when unknown. Owned
    // by the serving library, valid while it stays loaded.
    virtual const TypeLibrary *typeLibrary() const { return nullptr; }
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
    QString fileVersion;     // "1.0.0.5"
    QString internalName;    // file name without extension
    QString toolboxResource; // Qt resource path of the toolbox bitmap
    // Instances and class objects alive; DllCanUnloadNow answers from it.
    mutable std::atomic<int> liveObjects{0};
};

// Registers the library in the per-user registry (ComponentRegistry) under the
// path of the file that holds the descriptor. kOk, or kRegistryWriteFailed
// (also for a damaged registry file, which is left as it is).
TOOLKIT_EXPORT HResult ServerRegister(const LibraryDescriptor &library);
// Removes the library's entries. kOk, or kRegistryWriteFailed.
TOOLKIT_EXPORT HResult ServerUnregister(const LibraryDescriptor &library);
// A ClassFactory * for a class of the library in *object (the caller deletes
// it), or the type library (see kIidTypeLibrary). kPointer for a null
// clsid or object, kClassNotAvailable for a class the library lacks,
// kNoInterface for another iid. Factories and instances count in liveObjects.
TOOLKIT_EXPORT HResult ServerGetClassObject(const LibraryDescriptor &library, const GuidC *clsid,
                                            const GuidC *iid, void **object);
// kOk when no factory or instance of the library is alive, else kFalse.
TOOLKIT_EXPORT HResult ServerCanUnloadNow(const LibraryDescriptor &library);
// Why the last ServerRegister or ServerUnregister of this process failed;
// empty after one that succeeded.
TOOLKIT_EXPORT QString ServerLastError();

} // namespace tk

// The four entry points a control library exports with C linkage.
extern "C" {
using DllRegisterServerFn = std::int32_t (*)();
using DllUnregisterServerFn = std::int32_t (*)();
using DllGetClassObjectFn = std::int32_t (*)(const tk::GuidC *clsid, const tk::GuidC *iid,
                                             void **object);
using DllCanUnloadNowFn = std::int32_t (*)();
}

// Defines a control library's four exported entry points, each handing the
// call with the library's descriptor to the toolkit. descriptorFn names a
// function of the library that returns its const tk::LibraryDescriptor &.
//   DllRegisterServer: records the classes, interfaces and type library in the
//     per-user component registry; kOk, or a failure code.
//   DllUnregisterServer: removes exactly this library's entries.
//   DllGetClassObject: the class object of clsid in *object;
//     kClassNotAvailable for a class the library does not provide.
//   DllCanUnloadNow: kOk when no instance or class object is alive, else kFalse.
#define TK_DEFINE_SERVER_ENTRY_POINTS(descriptorFn)                                               \
    extern "C" {                                                                                  \
    Q_DECL_EXPORT std::int32_t DllRegisterServer() { return tk::ServerRegister(descriptorFn()); } \
    Q_DECL_EXPORT std::int32_t DllUnregisterServer()                                              \
    {                                                                                             \
        return tk::ServerUnregister(descriptorFn());                                              \
    }                                                                                             \
    Q_DECL_EXPORT std::int32_t DllGetClassObject(const tk::GuidC *clsid, const tk::GuidC *iid,    \
                                                 void **object)                                   \
    {                                                                                             \
        return tk::ServerGetClassObject(descriptorFn(), clsid, iid, object);                      \
    }                                                                                             \
    Q_DECL_EXPORT std::int32_t DllCanUnloadNow() { return tk::ServerCanUnloadNow(descriptorFn()); } \
    }
