/*
 * Creates controls from the probe library through tk::Activator and checks what comes back: the
 * control and its type information, or an error kind with a readable reason. A class is found
 * either through the registry file or through a list of referenced libraries, and the tests set up
 * one route at a time to show which one answered. The registry file is shared state, so it is
 * moved to a private home once and deleted before each run of a test. The probe library stays
 * loaded between tests and counts its live instances, so a test must let go of its controls for a
 * later one to find the count at zero. The last test calls the server functions directly on a
 * descriptor of its own.
 */
#include "activation.h"
#include "dispatch.h"
#include "server.h"
#include "toolkitfixture.h"
#include "usercontrol.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using tk::ActivationError;
using tk::Activator;

// Lets the error kind be a column type of the test tables. The macro has to stand outside any
// namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(tk::ActivationError)

namespace {

// Builds a reference that differs only in its file. Version 1 is the default, and
// findsTheFileOfABareName puts its own major version in afterwards.
tk::ReferencedLibrary reference(const QString &file)
{
    return tk::ReferencedLibrary{QStringLiteral("ToolkitTest"), probe::kLibId, 1, 0, file};
}

// Holds a bare file name and no folder, so finding the library is left to the Activator's own
// search.
const QList<tk::ReferencedLibrary> kProbeReference{
    reference(QString::fromLatin1(probe::kFileName))};

} // namespace

// QtTest calls initTestCase once, and init before each test function and again for each row of its
// table. Every row therefore starts without a registry file.
class TestActivation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void createsByIdentifier_data();
    void createsByIdentifier();
    void failsCleanly_data();
    void failsCleanly();
    void findsTheFileOfABareName_data();
    void findsTheFileOfABareName();
    void damagedRegistryFallsBackToSideBySide();
    void onlyAbsolutePlacesAreLoaded_data();
    void onlyAbsolutePlacesAreLoaded();
    void staysLoadedAfterTheLastInstance();
    void survivesTheParentDeletingTheControl();
    void serverHandsOutFactoriesAndCounts();

private:
    // Kept as a member so that the folder exists until the last test has run. It is removed
    // together with the test object.
    QTemporaryDir m_home;
};

void TestActivation::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Has to come before the first use of the registry's default path, because that path follows
    // from HOME and the test mode.
    fixture::isolateRegistry(m_home);
}

void TestActivation::init()
{
    // Removes what an earlier run registered or damaged. Without it a side-by-side row could be
    // served from a left-over registration.
    fixture::clearRegistry();
}

void TestActivation::createsByIdentifier_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<bool>("registered");
    // The same class is asked for by name and by GUID over both routes, so each kind of identifier
    // is tried with each route.
    const QString progId = QString::fromLatin1(probe::kProgId);
    const QString clsid = probe::kClassId.toString();
    QTest::newRow("progId, registered") << progId << true;
    QTest::newRow("class GUID, registered") << clsid << true;
    QTest::newRow("progId, side by side") << progId << false;
    QTest::newRow("class GUID, side by side") << clsid << false;
    // A programmatic identifier is matched without regard to case, here shown for the names in a
    // referenced library.
    QTest::newRow("progId in other case, side by side") << progId.toUpper() << false;
}

void TestActivation::createsByIdentifier()
{
    QFETCH(QString, classId);
    QFETCH(bool, registered);
    // Registers through the library's own entry point, which writes the registry file that the
    // Activator then reads.
    if (registered)
        QCOMPARE(fixture::runProbeEntry("DllRegisterServer"), tk::kOk);
    // A registered class needs no reference; a side-by-side one needs its reference.
    const auto references = registered ? QList<tk::ReferencedLibrary>{} : kProbeReference;

    // Declared before the result, so it is destroyed after it: the handle releases the control
    // while the parent still exists.
    QWidget parent;
    tk::ActivationResult r = Activator().Create(classId, references, &parent);
    QVERIFY2(r, qPrintable(r.error().text));
    QVERIFY(r.error().text.isEmpty());
    QVERIFY(*r);
    // Tells which route was taken. Without this check a registered row could pass by finding the
    // library beside the program.
    QCOMPARE(r->fromRegistry(), registered);
    QCOMPARE((*r)->parentWidget(), &parent);
    // The class is compared by its name, because the test gets the control through the toolkit and
    // not as a ProbeControl.
    QCOMPARE(QByteArray((*r)->metaObject()->className()), QByteArray("ProbeControl"));
    // Both routes must end at the same canonical path, whether the file came from a registration
    // or from a bare name.
    QCOMPARE(r->libraryFile(), fixture::probeFile());
    QVERIFY(r->typeLibrary());
    // Compared by value: the description that came with the control must equal the one this test
    // was built with.
    QCOMPARE(*r->typeLibrary(), probe::TypeLibrary());
    QCOMPARE(r->classDesc()->clsid, probe::kClassId);
    QCOMPARE(r->defaultInterface()->name, QStringLiteral("_Probe"));
    QCOMPARE(r->eventInterface()->name, QStringLiteral("__Probe"));
}

void TestActivation::failsCleanly_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<ActivationError>("code");
    QTest::addColumn<QString>("reasonHas");
    const QString progId = QString::fromLatin1(probe::kProgId);
    // The reason must name the file that was looked for, so that a user can tell which library to
    // install.
    QTest::newRow("missing library") << progId << QStringList{QStringLiteral("nosuchcontrols")}
                                     << ActivationError::MissingFile << "nosuchcontrols";
    // A reference may give a file name only. One with folders in it is refused with a reason of
    // its own, though the kind is the same as for a missing file.
    QTest::newRow("reference with a path")
        << progId << QStringList{QStringLiteral("../bin/") + QLatin1String(probe::kFileName)}
        << ActivationError::MissingFile << "not a file name";
    // The file exists and can be loaded, but exports only DllCanUnloadNow, so the failure comes
    // one step later than for a missing file.
    QTest::newRow("missing entry point")
        << progId << QStringList{QString::fromLatin1(probe::kNoEntryFileName)}
        << ActivationError::MissingEntryPoint << "DllGetClassObject";
    QTest::newRow("unknown class")
        << "ToolkitTest.Nothing" << QStringList{QString::fromLatin1(probe::kFileName)}
        << ActivationError::UnknownClass << "ToolkitTest.Nothing";
    // A new GUID on each run cannot belong to any class of the probe.
    QTest::newRow("unknown class GUID")
        << QUuid::createUuid().toString() << QStringList{QString::fromLatin1(probe::kFileName)}
        << ActivationError::UnknownClass << "not registered";
    // The registry is empty after init and there is no reference, so there is no place left to
    // look.
    QTest::newRow("no references at all")
        << progId << QStringList{} << ActivationError::UnknownClass << "not registered";
    // Here the name is known, but the library hands out no factory for it. That is a different
    // error from an unknown name.
    QTest::newRow("declared but not served")
        << QString::fromLatin1(probe::kUnservedProgId)
        << QStringList{QString::fromLatin1(probe::kFileName)} << ActivationError::ClassNotAvailable
        << "does not provide";
    // The last step that can fail: a factory exists but returns no control, and that must become
    // an error and not an empty success.
    QTest::newRow("factory creates nothing") << QString::fromLatin1(probe::kBrokenProgId)
                                             << QStringList{QString::fromLatin1(probe::kFileName)}
                                             << ActivationError::FactoryFailed << "no instance";
    // A missing library does not hide a later one that has the class.
    QTest::newRow("second reference serves")
        << progId
        << QStringList{QStringLiteral("nosuchcontrols"), QString::fromLatin1(probe::kFileName)}
        << ActivationError::None << "";
}

void TestActivation::failsCleanly()
{
    QFETCH(QString, classId);
    QFETCH(QStringList, files);
    QFETCH(ActivationError, code);
    QFETCH(QString, reasonHas);
    QList<tk::ReferencedLibrary> references;
    // The order of the files is kept, which matters for the row where the first library is missing
    // and the second one serves.
    for (const QString &file : files)
        references.append(reference(file));
    // No parent is passed, so the handle in the result is what releases the control in the row
    // that succeeds.
    const tk::ActivationResult r = Activator().Create(classId, references);
    QCOMPARE(r.error().kind, code);
    QCOMPARE(bool(*r), code == ActivationError::None);
    // On the row that succeeds the expected part is empty, which any text contains. The next check
    // covers that row by demanding that the text is empty exactly when there is no error.
    QVERIFY2(r.error().text.contains(reasonHas), qPrintable(r.error().text));
    QCOMPARE(r.error().text.isEmpty(), code == ActivationError::None);
}

void TestActivation::findsTheFileOfABareName_data()
{
    QTest::addColumn<QString>("file");      // the one file in the folder
    QTest::addColumn<QString>("reference"); // the file name the reference gives
    QTest::addColumn<int>("majorVersion");  // the reference's version
    QTest::addColumn<bool>("found");
    // A library package installs only the runtime name; the development
    // link comes with the development files.
    QTest::newRow("runtime name of its version") << "libtkname.so.1"
                                                 << "tkname" << 1 << true;
    // A runtime name with another number stands for another interface, so version 1 must not
    // accept libtkname.so.2 even though the file is there.
    QTest::newRow("runtime name of another version") << "libtkname.so.2"
                                                     << "tkname" << 1 << false;
    QTest::newRow("development link") << "libtkname.so"
                                      << "tkname" << 1 << true;
    // The suffix alone is enough; the file needs no lib in front of its name.
    QTest::newRow("name with the suffix") << "tkname.so"
                                          << "tkname" << 1 << true;
    // The reference already gives the complete name, so its version 2 plays no part and the file
    // ending in 1 is taken as it stands.
    QTest::newRow("the file itself") << "libtkname.so.1"
                                     << "libtkname.so.1" << 2 << true;
}

void TestActivation::findsTheFileOfABareName()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // The rows rely on names such as libtkname.so.1, which these platforms do not use for their
    // libraries. QSKIP leaves the function here.
    QSKIP("the names of shared objects");
#endif
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(int, majorVersion);
    QFETCH(bool, found);
    // A new folder for each row, so that the one file copied into it is the only candidate.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(file);
    // A copy of the probe has the same classes, so the name of the file is all that decides
    // between found and missing.
    QVERIFY(QFile::copy(fixture::probeFile(), path));
    // The leading colons are needed because the fetched column of the same name hides the
    // function.
    tk::ReferencedLibrary ref = ::reference(reference);
    ref.majorVersion = quint16(majorVersion);
    // Only the folder the host names is searched, and the registry is empty.
    const Activator activator(folder.filePath(QStringLiteral("no-registry.json")), folder.path());
    tk::ActivationResult r = activator.Create(QString::fromLatin1(probe::kProgId), {ref});
    // The copy's own path, checked next, shows that the library came from this folder and not from
    // the probe's usual place.
    QCOMPARE(bool(r), found);
    if (found)
        QCOMPARE(r->libraryFile(), QFileInfo(path).canonicalFilePath());
    else
        QCOMPARE(r.error().kind, ActivationError::MissingFile);
}

void TestActivation::damagedRegistryFallsBackToSideBySide()
{
    const QString path = tk::ComponentRegistry::DefaultPath();
    // The folder may not exist yet, since nothing has been registered in this test. Opening the
    // file for writing would not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not json");
    // Closing writes the buffered text out before the Activator reads the file.
    damaged.close();

    const tk::ActivationResult found =
        Activator().Create(QString::fromLatin1(probe::kProgId), kProbeReference);
    QVERIFY2(found, qPrintable(found.error().text));
    // An unreadable registry does not end the search: the reference is still tried and serves the
    // class.
    QVERIFY(!found->fromRegistry());
    const tk::ActivationResult missing =
        Activator().Create(QStringLiteral("ToolkitTest.Nothing"), {});
    // With no reference to fall back on the class stays unknown. The reason then has to mention
    // the damage, or the user would take the class for simply not registered.
    QCOMPARE(missing.error().kind, ActivationError::UnknownClass);
    QVERIFY2(missing.error().text.contains(QLatin1String("damaged")),
             qPrintable(missing.error().text));
}

void TestActivation::onlyAbsolutePlacesAreLoaded_data()
{
    // These texts also steer the set-up in onlyAbsolutePlacesAreLoaded, which compares them
    // literally. A changed spelling here would silently select another set-up there.
    QTest::addColumn<QString>("relative"); // which place is given by a relative path
    QTest::addColumn<ActivationError>("code");

    QTest::newRow("the file a registration names")
        << "registered file" << ActivationError::RelativePath;
    QTest::newRow("the folder the host names for its references")
        << "host folder" << ActivationError::RelativePath;
    // A registry given by a relative path is left unread, so the error is that the class is
    // unknown, and the path shows up only in the reason.
    QTest::newRow("the registry") << "registry" << ActivationError::UnknownClass;
}

// A library, a folder or a registry given by a relative path would be found
// in whatever folder the program was started from. Here that folder holds
// the probe and a registry that serves it, and still nothing is loaded: the
// reason says why.
void TestActivation::onlyAbsolutePlacesAreLoaded()
{
    QFETCH(QString, relative);
    QFETCH(ActivationError, code);

    QTemporaryDir current;
    const QString fileName = QFileInfo(fixture::probeFile()).fileName();
    // The copy has its usual name and lies in the folder that becomes the current one, so a search
    // by relative path would find it.
    QVERIFY(QFile::copy(fixture::probeFile(), current.filePath(fileName)));
    // Registering properly first yields a valid registry text, which the cases below change or
    // move.
    QCOMPARE(fixture::runProbeEntry("DllRegisterServer"), tk::kOk);
    const QString registry = tk::ComponentRegistry::DefaultPath();
    QFile registered(registry);
    QVERIFY(registered.open(QIODevice::ReadOnly));
    QByteArray text = registered.readAll();
    registered.close();
    // Makes sure the absolute path stands in the text as it is. Otherwise the replacement below
    // would change nothing and the case would test an ordinary registration.
    QVERIFY(text.contains(QFile::encodeName(fixture::probeFile())));
    // Reports success only if the file opened and took all the bytes, so a failed set-up stops the
    // test.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    if (relative == u"registered file") {
        // Turns the registered path into a bare file name, which would lead to the copy in the
        // current folder.
        text.replace(QFile::encodeName(fixture::probeFile()), QFile::encodeName(fileName));
        QVERIFY(write(registry, text));
    } else if (relative == u"registry") {
        // The text still has the absolute library path, so the relative place of the registry is
        // the only thing wrong. The default registry is removed so that it cannot answer instead.
        QVERIFY(write(current.filePath(QStringLiteral("components.json")), text));
        fixture::clearRegistry();
    } else {
        // Only the reference and its relative folder are left, as the registration made above is
        // taken away again.
        fixture::clearRegistry();
    }
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current.path()));
    // The checks below leave the function when they fail, so the guard restores the old folder on
    // each way out. It is declared after the temporary folder and so runs before that folder is
    // removed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });

    const Activator activator(relative == u"registry" ? QStringLiteral("components.json")
                                                      : tk::ComponentRegistry::DefaultPath(),
                              relative == u"host folder" ? QStringLiteral(".") : QString());
    // References are passed only where the host's folder is tested. In the other two cases they
    // would offer a second route and hide the refusal.
    const tk::ActivationResult r = activator.Create(
        QString::fromLatin1(probe::kProgId),
        relative == u"host folder" ? kProbeReference : QList<tk::ReferencedLibrary>{});
    QCOMPARE(r.error().kind, code);
    QVERIFY(!(*r));
    QVERIFY2(r.error().text.contains(QLatin1String("not an absolute path")),
             qPrintable(r.error().text));
}

// The library answers DllCanUnloadNow from its live instances, and the
// toolkit keeps it loaded all the same: values it handed out may point into
// it. The borrowed entry point would crash once the library is gone.
void TestActivation::staysLoadedAfterTheLastInstance()
{
    // Declared outside the block, because it is called again after the handles in the block are
    // gone.
    DllCanUnloadNowFn canUnloadNow = nullptr;
    {
        tk::ActivationResult a =
            Activator().Create(QString::fromLatin1(probe::kProgId), kProbeReference);
        tk::ActivationResult b =
            Activator().Create(QString::fromLatin1(probe::kProgId), kProbeReference);
        QVERIFY(a && b);
        // Borrowed only once two controls exist, since the pointer is good only while the toolkit
        // keeps the library loaded.
        canUnloadNow =
            fixture::borrowedEntry<DllCanUnloadNowFn>(fixture::probeFile(), "DllCanUnloadNow");
        QVERIFY(canUnloadNow);
        // An enum the library declares passes through Qt's meta types.
        QVERIFY(tk::DispLet((*b), probe::dispid::Tone, 1));
        a->reset();
        // One of the two controls is gone and the other still counts, so the library answers that
        // it may not be unloaded.
        QCOMPARE(canUnloadNow(), tk::kFalse);
        // A moved handle still owns the control.
        tk::ControlHandle moved = std::move(*b);
        // Moving empties the old handle without releasing the control, so the count stays at one.
        QVERIFY(!(*b));
        QVERIFY(moved);
        QCOMPARE(canUnloadNow(), tk::kFalse);
    }
    // The block has released the last control, so the count is back at zero. That the call returns
    // at all shows that the library is still loaded.
    QCOMPARE(canUnloadNow(), tk::kOk);

    // A new instance works as the first ones did.
    tk::ActivationResult again =
        Activator().Create(QString::fromLatin1(probe::kProgId), kProbeReference);
    QVERIFY(again);
    QVERIFY(tk::DispLet((*again), probe::dispid::Tone, 1));
    // The value 1 is Dark. A new control starts with Light, which is 0, so reading 1 proves that
    // the write above took effect.
    QCOMPARE(tk::DispGet((*again), probe::dispid::Tone).value.toInt(), 1);
    QCOMPARE(canUnloadNow(), tk::kFalse);
    again->reset();
    QCOMPARE(canUnloadNow(), tk::kOk);
}

// A control deleted with its parent widget no longer counts as alive.
void TestActivation::survivesTheParentDeletingTheControl()
{
    auto parent = std::make_unique<QWidget>();
    tk::ActivationResult r =
        Activator().Create(QString::fromLatin1(probe::kProgId), kProbeReference, parent.get());
    QVERIFY(r);
    const auto canUnloadNow =
        fixture::borrowedEntry<DllCanUnloadNowFn>(fixture::probeFile(), "DllCanUnloadNow");
    QVERIFY(canUnloadNow);
    QCOMPARE(canUnloadNow(), tk::kFalse);
    // Deleting the parent deletes the control as its child, without going through the handle.
    parent.reset();
    // The handle notices the deletion by itself and turns empty, so it does not point to a
    // destroyed control.
    QVERIFY(!(*r));
    QCOMPARE(canUnloadNow(), tk::kOk);
    // Resetting the empty handle must neither delete the control a second time nor count it down
    // again.
    r->reset();
    QCOMPARE(canUnloadNow(), tk::kOk);
}

void TestActivation::serverHandsOutFactoriesAndCounts()
{
    const QUuid clsid = QUuid::createUuid();
    // A descriptor made on the spot, with one class that is a plain UserControl. It has its own
    // count of live objects, so the probe's instances do not disturb the figures below.
    const tk::LibraryDescriptor library{
        probe::TypeLibrary(),
        {tk::ClassEntry{clsid, [](QWidget *parent) { return new tk::UserControl(parent); }}},
        {},
        {},
        {},
    };
    const tk::GuidC known = tk::ToGuidC(clsid);
    // Converting there and back must give the same identifier, or the lookups below would search
    // for the wrong class.
    QCOMPARE(tk::FromGuidC(known), clsid);
    const tk::GuidC unknown = tk::ToGuidC(QUuid::createUuid());
    const tk::GuidC factoryIid = tk::ToGuidC(tk::kIidClassFactory);
    const tk::GuidC otherIid = tk::ToGuidC(QUuid::createUuid());
    // A value that is not null, so that the check below can see the function clear it on failure.
    // It is only compared, not read through.
    void *object = reinterpret_cast<void *>(1);

    // There is no place to store a result, so the call must be refused without writing anything.
    QCOMPARE(tk::ServerGetClassObject(library, &known, &factoryIid, nullptr), tk::kPointer);
    QCOMPARE(tk::ServerGetClassObject(library, nullptr, &factoryIid, &object), tk::kPointer);
    QCOMPARE(object, nullptr);
    // The class is looked up before the interface matters: an unknown class and a known class with
    // a wrong interface give different codes.
    QCOMPARE(tk::ServerGetClassObject(library, &unknown, &factoryIid, &object),
             tk::kClassNotAvailable);
    QCOMPARE(tk::ServerGetClassObject(library, &known, &otherIid, &object), tk::kNoInterface);
    // The failed calls above must leave no object counted, or the library could not be unloaded
    // afterwards.
    QCOMPARE(tk::ServerCanUnloadNow(library), tk::kOk);

    QCOMPARE(tk::ServerGetClassObject(library, &known, &factoryIid, &object), tk::kOk);
    // The caller owns the factory and has to delete it. The cast from the untyped pointer is valid
    // only because the factory interface was asked for.
    std::unique_ptr<tk::ClassFactory> factory(static_cast<tk::ClassFactory *>(object));
    // A factory counts as a live object even before it has created a control.
    QCOMPARE(tk::ServerCanUnloadNow(library), tk::kFalse);
    QCOMPARE(*factory->typeLibrary(), library.typeLibrary);
    // Created without a parent, so the test must delete it. The QPointer owns nothing and only
    // shows whether the control still exists.
    QPointer<tk::UserControl> control = factory->CreateInstance(nullptr);
    QVERIFY(control);
    // The factory and the control make two.
    QCOMPARE(library.liveObjects.load(), 2);
    factory.reset();
    // The control goes on counting after its factory is gone, so the count does not depend on the
    // order in which they are released.
    QCOMPARE(tk::ServerCanUnloadNow(library), tk::kFalse);
    delete control.data();
    QCOMPARE(tk::ServerCanUnloadNow(library), tk::kOk);

    // The type library the file carries, asked for with a null class identifier.
    const tk::GuidC none = tk::ToGuidC(QUuid());
    const tk::GuidC typeLibIid = tk::ToGuidC(tk::kIidTypeLibrary);
    // Unlike the factory, this object is not handed over: the pointer leads into the descriptor
    // itself, as the next check shows. It must not be deleted and is good only as long as the
    // descriptor.
    QCOMPARE(tk::ServerGetClassObject(library, &none, &typeLibIid, &object), tk::kOk);
    QCOMPARE(static_cast<const tk::TypeLibrary *>(object), &library.typeLibrary);
}

// Starts with an application object, which is needed because these tests create widgets.
QTEST_MAIN(TestActivation)
#include "tst_activation.moc"
