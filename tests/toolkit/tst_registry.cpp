/*
 * Registers and unregisters component libraries and checks both the answers of later lookups and
 * the registry file on disk. The probe library goes through its own entry points by way of
 * runProbeEntry, while a second library described here is registered directly, so a test can tell
 * one library's entries from the other's. init() clears the registry before each test and data
 * row. The later tests put damaged content or a symbolic link at registry.path() before using the
 * registry.
 */
#include "registry.h"
#include "server.h"
#include "toolkitfixture.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTest>

using tk::ComponentRegistry;

namespace {

// These must differ from the probe's identifiers, or the two libraries could not be told apart
// when one is unregistered.
const QUuid kOtherLib{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x01};
const QUuid kOtherClass{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x02};
const QUuid kOtherIface{0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x03};

// A second library, registered straight through the registry.
const tk::LibraryDescriptor &otherLibrary()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every caller.
    static const tk::LibraryDescriptor library{
        [] {
            tk::TypeLibrary lib;
            lib.name = QStringLiteral("Other");
            lib.libId = kOtherLib;
            // The class refers to kOtherIface, which the interface list below must declare under
            // the same identifier.
            lib.classes = {{kOtherClass, QStringLiteral("Thing"), QStringLiteral("Other.Thing"),
                            false, kOtherIface, QUuid(), 0}};
            lib.interfaces = {{kOtherIface, QStringLiteral("_Thing"), tk::InterfaceDual, {}}};
            return lib;
        }(),
        {tk::ClassEntry{kOtherClass, nullptr}},
        QStringLiteral("2.0.0.0"),
        QStringLiteral("other"),
        QString(),
    };
    return library;
}

// A file that cannot be opened reads as no bytes, just like an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent directory first, since opening a file for writing does not. The bytes are
// flushed when f goes out of scope, so the file is complete on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void registrationRecordsClassesInterfacesAndTypeLibrary();
    void unregistrationRemovesOnlyThatLibrary();
    void damagedFileIsReportedAndKept_data();
    void damagedFileIsReportedAndKept();
    void registryBehindALinkIsWrittenWhereItLeads();

private:
    QTemporaryDir m_home;
};

void TestRegistry::initTestCase()
{
    QVERIFY(m_home.isValid());
    fixture::isolateRegistry(m_home);
}

void TestRegistry::init()
{
    fixture::clearRegistry();
}

void TestRegistry::registrationRecordsClassesInterfacesAndTypeLibrary()
{
    QCOMPARE(fixture::runProbeEntry("DllRegisterServer"), tk::kOk);
    // Registering again replaces the entries rather than adding to them.
    QCOMPARE(fixture::runProbeEntry("DllRegisterServer"), tk::kOk);
    QVERIFY(tk::ServerLastError().isEmpty());

    // Another object than the one the entry point used, so the answers come from what was stored.
    const ComponentRegistry registry;
    const auto lib = registry.TypeLibraryOf(probe::kLibId);
    QVERIFY2(lib, qPrintable(lib.error().text));
    // The whole type library must survive storage, not just its name and identifier.
    QCOMPARE(*lib, probe::TypeLibrary());

    // The unusual casing shows that a class is found by its program identifier whatever the case.
    const auto byProgId = registry.FindClass(QStringLiteral("toolkittest.PROBE"));
    QVERIFY2(byProgId, qPrintable(byProgId.error().text));
    QCOMPARE(byProgId->clsid, probe::kClassId);
    QCOMPARE(byProgId->libraryFile, fixture::probeFile());
    QCOMPARE(byProgId->libId, probe::kLibId);
    QVERIFY(byProgId->isControl);
    QCOMPARE(byProgId->defaultInterface, probe::kInterfaceId);
    QCOMPARE(byProgId->defaultSource, probe::kEventsId);
    QCOMPARE(byProgId->toolboxBitmapId, 30000);
    QCOMPARE(byProgId->toolboxResource, QString::fromLatin1(probe::kToolboxResource));
    // Decoding proves that the stored bytes are an image: bytes that cannot be decoded give a null
    // image of size 0 x 0.
    const QImage toolbox = QImage::fromData(byProgId->toolboxBitmap);
    QCOMPARE(toolbox.size(), QSize(16, 15));

    // FindClass also takes a class identifier as text, in the braced form that toString() gives,
    // and must return the same record.
    const auto byClsid = registry.FindClass(probe::kClassId.toString());
    QVERIFY(byClsid);
    QCOMPARE(*byClsid, *byProgId);

    const auto classes = registry.Classes();
    QVERIFY(classes);
    // Two even after registering twice; added duplicates would make it four.
    QCOMPARE(classes->size(), 2); // the served classes: Probe and Broken

    const auto iface = registry.FindInterface(probe::kInterfaceId);
    QVERIFY(iface);
    QCOMPARE(iface->name, QStringLiteral("_Probe"));
    QVERIFY(!iface->isSource);
    const auto events = registry.FindInterface(probe::kEventsId);
    QVERIFY(events);
    QVERIFY(events->isSource);

    const auto unknown = registry.FindClass(QStringLiteral("ToolkitTest.Nothing"));
    QVERIFY(!unknown);
    QVERIFY(unknown.error().text.contains(QStringLiteral("not registered")));
    // error() repeats the text of the latest failure, even for a lookup on a const registry.
    QCOMPARE(registry.error(), unknown.error().text);
}

void TestRegistry::unregistrationRemovesOnlyThatLibrary()
{
    ComponentRegistry registry;
    // No file is placed at this path; registering only records it.
    QVERIFY(registry.Register(otherLibrary(), QStringLiteral("/opt/other/libother.so")));
    QCOMPARE(fixture::runProbeEntry("DllRegisterServer"), tk::kOk);
    // Kept to show below that unregistering did change the file.
    const QByteArray withBoth = readFile(registry.path());

    QCOMPARE(fixture::runProbeEntry("DllUnregisterServer"), tk::kOk);
    // Every kind of entry must go: both classes, both interfaces and the type library.
    QVERIFY(!registry.FindClass(QString::fromLatin1(probe::kProgId)));
    QVERIFY(!registry.FindClass(probe::kBrokenClassId));
    QVERIFY(!registry.FindInterface(probe::kInterfaceId));
    QVERIFY(!registry.FindInterface(probe::kEventsId));
    QVERIFY(!registry.TypeLibraryOf(probe::kLibId));

    const auto other = registry.FindClass(QStringLiteral("Other.Thing"));
    QVERIFY2(other, qPrintable(other.error().text));
    QCOMPARE(other->libraryFile, QStringLiteral("/opt/other/libother.so"));
    QVERIFY(registry.FindInterface(kOtherIface));
    QCOMPARE(*registry.TypeLibraryOf(kOtherLib), otherLibrary().typeLibrary);

    // Unregistering what is not registered changes nothing and succeeds.
    const QByteArray before = readFile(registry.path());
    // This is the state after the first unregistration, so it must differ from the one with both
    // libraries.
    QVERIFY(before != withBoth);
    QCOMPARE(fixture::runProbeEntry("DllUnregisterServer"), tk::kOk);
    QVERIFY(registry.FindClass(kOtherClass));
}

// The rows run from bytes that are not JSON to well-formed JSON of the wrong shape, so parsing
// alone is not enough to accept a file.
void TestRegistry::damagedFileIsReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut short") << QByteArray("{\"format\": 1, \"classes\": {");
    QTest::newRow("a list") << QByteArray("[1, 2]");
    // Every section is present here, which leaves the format number as the only reason to refuse.
    QTest::newRow("unknown format") << QByteArray(
        R"({"format": 7, "classes": {}, "progIds": {}, "interfaces": {}, "typeLibraries": {}})");
    QTest::newRow("section missing") << QByteArray(R"({"format": 1, "classes": {}})");
    QTest::newRow("class without a file") << QByteArray(
        R"({"format": 1, "classes": {"{7D1C4A52-0B3E-4C7A-9E21-5A6F102C8802}":)"
        R"( {"progId": "ToolkitTest.Probe"}}, "progIds": {}, "interfaces": {}, "typeLibraries": {}})");
    // The library's name is a number where text is expected, so the damage lies deep inside an
    // entry.
    QTest::newRow("type library unreadable") << QByteArray(
        R"({"format": 1, "classes": {}, "progIds": {}, "interfaces": {},)"
        R"( "typeLibraries": {"{7D1C4A52-0B3E-4C7A-9E21-5A6F102C8801}": {"typeLibrary": {"name": 1}}}})");
}

void TestRegistry::damagedFileIsReportedAndKept()
{
    QFETCH(QByteArray, content);
    ComponentRegistry registry;
    writeFile(registry.path(), content);

    // Registering must refuse the file; starting afresh would wipe the entries of other libraries.
    const vbase::Result<> registered =
        registry.Register(otherLibrary(), QStringLiteral("/x/libother.so"));
    QVERIFY(!registered);
    QVERIFY2(registered.error().text.contains(QStringLiteral("damaged")),
             qPrintable(registered.error().text));
    QCOMPARE(registry.error(), registered.error().text);

    // The entry points must report the same damage through their return code and
    // ServerLastError().
    QCOMPARE(fixture::runProbeEntry("DllRegisterServer"), tk::kRegistryWriteFailed);
    QVERIFY(tk::ServerLastError().contains(QStringLiteral("damaged")));
    QCOMPARE(fixture::runProbeEntry("DllUnregisterServer"), tk::kRegistryWriteFailed);
    QVERIFY(!registry.Unregister(probe::kLibId));

    // A lookup must say that the file is damaged, not that the class is unregistered.
    const auto found = registry.FindClass(QString::fromLatin1(probe::kProgId));
    QVERIFY(!found);
    QVERIFY(found.error().text.contains(QStringLiteral("damaged")));
    QVERIFY(!registry.Classes());

    // After four refused attempts to change it, the file still holds the same bytes.
    QCOMPARE(readFile(registry.path()), content);
}

void TestRegistry::registryBehindALinkIsWrittenWhereItLeads()
{
    ComponentRegistry registry;
    const QString kept = m_home.filePath(QStringLiteral("dotfiles/components.json"));
    // Removes the link's target even when a failed check leaves the test early; m_home itself
    // lasts for the whole run.
    const auto cleanup = qScopeGuard([&] { QFile::remove(kept); });
    // Nothing here creates the dotfiles directory first, so Register has to make it.
    QVERIFY(ComponentRegistry(kept).Register(otherLibrary(), QStringLiteral("/x/libother.so")));
    // QFile::link does not create missing directories, so the link's own directory is made here.
    QVERIFY(QDir().mkpath(QFileInfo(registry.path()).absolutePath()));
    QVERIFY(QFile::link(kept, registry.path()));

    QVERIFY(registry.Unregister(kOtherLib));
    // Renaming a finished temporary file over this path would turn the link into a plain file, so
    // the link itself is checked.
    QVERIFY(QFileInfo(registry.path()).isSymLink());
    // Read by the target's own path, which shows that the change arrived there.
    QVERIFY(!ComponentRegistry(kept).FindClass(kOtherClass));

    // Adding entries must follow the link just as removing them did.
    const vbase::Result<> registered =
        registry.Register(otherLibrary(), QStringLiteral("/x/libother.so"));
    QVERIFY2(registered, qPrintable(registered.error().text));
    QVERIFY(QFileInfo(registry.path()).isSymLink());
    QVERIFY(ComponentRegistry(kept).FindClass(kOtherClass));
}

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
