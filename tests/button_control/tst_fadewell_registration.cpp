// Fadewell as a component: what its registration records, how hosts create
// it through the toolkit, and when it may be unloaded. The library is loaded
// from the bin folder at run time, never linked.

#include "QuavButtonIds.h"
#include "activation.h"
#include "dispatch.h"
#include "registry.h"
#include "server.h"
#include "usercontrol.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace fadewell;

// Exercises the library's four exported entry points and the toolkit's registry and activator
// against one registry file. initTestCase loads the library and resolves the entry points, and
// init deletes the registry file before every case and data row, so a case that needs registration
// performs it itself. The description cases register, read the type library back from the registry
// and compare it with literal tables. The activation cases create the button from the registry or
// from a referenced library, and the last one ties the library's readiness to unload to the
// button's lifetime.
Q_DECLARE_METATYPE(tk::MemberKind)
Q_DECLARE_METATYPE(tk::ActivationError)

namespace {

// Needs the application object, which QTEST_MAIN creates before the fixture's slots run.
QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

// Identity and version are the real ones; only the file name varies, so that a failure case can
// refer to a file that is not there.
tk::ReferencedLibrary fadewellReference(const QString &fileName = QStringLiteral("Fadewell"))
{
    return {QString::fromLatin1(kLibraryName), kLibraryId, kLibraryMajor, kLibraryMinor, fileName};
}

// Resolves links and relative parts so that two spellings of one file compare equal. A file that
// does not exist gives an empty string, so at least one side has to be known to exist, as the
// loaded library is.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// "Name:Type,Name:Type" of a parameter list, every parameter by reference.
QString describeParams(const QList<tk::ParamDesc> &params)
{
    // Indexed by the numeric value of the parameter type, so the names must stay in the order of
    // its enumerators, and a new type needs its entry here.
    static const char *const kTypeNames[] = {"Void",   "Int16",   "Int32",  "Single",
                                             "Double", "Bool",    "String", "Color",
                                             "Font",   "Picture", "Enum"};
    QStringList parts;
    for (const tk::ParamDesc &param : params) {
        // A by-reference Int16 named Shift gives "Shift:Int16"; by value it gives
        // "Shift:Int16(byval)", which matches no expected list and so fails the comparison.
        parts << param.name + QLatin1Char(':') +
                     QString::fromLatin1(kTypeNames[static_cast<int>(param.type)]) +
                     (param.byRef ? QString() : QStringLiteral("(byval)"));
    }
    return parts.join(QLatin1Char(','));
}

} // namespace

// The registry file is the state these cases share on disk, and the loaded library the state they
// share in memory. Neither depends on the order of the cases as long as each one releases the
// buttons it creates.
class FadewellRegistrationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void typeLibraryIdentity();
    void memberOrder_data();
    void memberOrder();
    void events_data();
    void events();
    void appearanceEnum();
    void classEntry();
    void unregisterRemovesEntries();

    void activation_data();
    void activation();
    void activationFailures_data();
    void activationFailures();
    void captionByDispatch();
    void unloadOnlyAfterRelease();

private:
    // Registers Fadewell and reads its type library back from the registry.
    tk::TypeLibrary registeredTypeLibrary();

    // The function pointers below point into this library and are valid only while it is loaded.
    // The fixture never unloads it.
    QLibrary m_library;
    DllRegisterServerFn m_register = nullptr;
    DllUnregisterServerFn m_unregister = nullptr;
    DllGetClassObjectFn m_getClassObject = nullptr;
    DllCanUnloadNowFn m_canUnloadNow = nullptr;
    // Supplies a folder in which a path can be named that is certain not to exist. It is deleted
    // with the fixture.
    QTemporaryDir m_temp;
};

void FadewellRegistrationTest::initTestCase()
{
    // The cases delete the registry file at the default path, so no test function may run unless
    // the standard paths point to their test locations. This is only a check: the mode has to be
    // on already.
    QVERIFY(QStandardPaths::isTestModeEnabled());
    QVERIFY(m_temp.isValid());
    // The name has no prefix or suffix; QLibrary tries those the platform uses.
    m_library.setFileName(binFolder() + QStringLiteral("/Fadewell"));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    m_register = reinterpret_cast<DllRegisterServerFn>(m_library.resolve("DllRegisterServer"));
    m_unregister =
        reinterpret_cast<DllUnregisterServerFn>(m_library.resolve("DllUnregisterServer"));
    m_getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(m_library.resolve("DllGetClassObject"));
    m_canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(m_library.resolve("DllCanUnloadNow"));
    // resolve() gives null for a missing export, so one check here lets the cases call all four
    // pointers freely.
    QVERIFY(m_register && m_unregister && m_getClassObject && m_canUnloadNow);
}

// Every case starts from an empty registry.
void FadewellRegistrationTest::init()
{
    // The result is ignored because remove() also reports failure when there was no file. What
    // counts is the check that follows.
    QFile::remove(tk::ComponentRegistry::DefaultPath());
    QVERIFY(!QFileInfo::exists(tk::ComponentRegistry::DefaultPath()));
}

void FadewellRegistrationTest::cleanupTestCase()
{
    QFile::remove(tk::ComponentRegistry::DefaultPath());
}

// Reports failure by a warning and an empty type library, since QVERIFY contains a plain return
// and cannot be used in a function that returns a value. Callers then fail on their first
// comparison or lookup.
tk::TypeLibrary FadewellRegistrationTest::registeredTypeLibrary()
{
    if (m_register() != tk::kOk) {
        qWarning("DllRegisterServer: %s", qPrintable(tk::ServerLastError()));
        return {};
    }
    // Reads through a registry object of its own, so the description has made the whole trip of
    // being written by the library and read again.
    const vbase::Result<tk::TypeLibrary> library =
        tk::ComponentRegistry().TypeLibraryOf(kLibraryId);
    if (!library) {
        qWarning("TypeLibraryOf: %s", qPrintable(library.error().text));
        return {};
    }
    return *library;
}

void FadewellRegistrationTest::typeLibraryIdentity()
{
    const tk::TypeLibrary library = registeredTypeLibrary();
    QCOMPARE(library.name, QStringLiteral("QuavButton105c"));
    QCOMPARE(library.description, QStringLiteral("QuavButton 1.0.5"));
    QCOMPARE(library.libId, kLibraryId);
    QCOMPARE(library.majorVersion, quint16(1));
    QCOMPARE(library.minorVersion, quint16(0));
    QCOMPARE(library.lcid, 0x409u);

    // Checked first because first() must not be called on an empty list.
    QCOMPARE(library.classes.size(), 1);
    const tk::ClassDesc &button = library.classes.first();
    QCOMPARE(button.clsid, kClassId);
    QCOMPARE(button.name, QStringLiteral("QuavButton_c"));
    QCOMPARE(button.progId, QStringLiteral("QuavButton105c.QuavButton_c"));
    QVERIFY(button.isControl);
    QCOMPARE(button.defaultInterface, kDefaultInterfaceId);
    QCOMPARE(button.defaultSource, kEventInterfaceId);
    QCOMPARE(button.toolboxBitmapId, 30000);

    const tk::InterfaceDesc *iface = library.findInterface(kDefaultInterfaceId);
    QVERIFY(iface);
    QCOMPARE(iface->name, QStringLiteral("_QuavButton_c"));
    const quint32 required = tk::InterfaceDual | tk::InterfaceHidden | tk::InterfaceNonExtensible;
    // Masking checks that the three flags are present and lets the interface carry others as well.
    QCOMPARE(iface->flags & required, required);

    const tk::EventInterfaceDesc *events = library.findEventInterface(kEventInterfaceId);
    QVERIFY(events);
    QCOMPARE(events->name, QStringLiteral("__QuavButton_c"));

    QCOMPARE(library.enums.size(), 1);
    QCOMPARE(library.enums.first().guid, kAppearanceEnumId);
    QCOMPARE(library.enums.first().name, QStringLiteral("AppearanceConst"));

    // The five identifiers are distinct.
    const QSet<QUuid> ids{kLibraryId, kClassId, kDefaultInterfaceId, kEventInterfaceId,
                          kAppearanceEnumId};
    // A set drops duplicates, so any two equal identifiers would bring the size below five.
    QCOMPARE(ids.size(), 5);
}

// Slots count from 1: Refresh is 1, and the ten properties take two each, which makes 21. Property
// i, counted from 0, has its get at 2 + 2i and its let or set at 3 + 2i, so Appearance (i = 3) has
// slots 8 and 9, and BorderColorBottom (i = 9) has 20 and 21.
void FadewellRegistrationTest::memberOrder_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name");
    // QFETCH can carry this enum because it is declared as a metatype at the top of the file.
    QTest::addColumn<tk::MemberKind>("kind");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<qint32>("dispId");

    using K = tk::MemberKind;
    struct Row
    {
        const char *name;
        // How the property is assigned: PropertyPut for a let by value, PropertyPutRef for a set
        // by reference, as with Font and ButtonIcon.
        K put;
        const char *typeName;
        qint32 dispId;
    };
    // Written out with the literal identifiers, not the header's names, so a
    // changed value in the header shows here.
    const Row properties[] = {
        {"Caption", K::PropertyPut, "String", 0x68030009},
        {"ForeColor", K::PropertyPut, "OLE_COLOR", 0x68030008},
        {"Font", K::PropertyPutRef, "IFontDisp", 0x68030007},
        {"Appearance", K::PropertyPut, "AppearanceConst", 0x68030006},
        {"ButtonIcon", K::PropertyPutRef, "IPictureDisp", 0x68030005},
        {"Enabled", K::PropertyPut, "Boolean", 0x68030004},
        {"BackColorTop", K::PropertyPut, "OLE_COLOR", 0x68030003},
        {"BackColorBottom", K::PropertyPut, "OLE_COLOR", 0x68030002},
        {"BorderColorTop", K::PropertyPut, "OLE_COLOR", 0x68030001},
        {"BorderColorBottom", K::PropertyPut, "OLE_COLOR", 0x68030000},
    };
    QTest::newRow("1 Refresh") << 1 << "Refresh" << K::Method << QString() << 0x60030028;
    int slot = 2;
    for (const Row &row : properties) {
        // Get and let or set share one dispatch identifier and differ in kind. The slot number in
        // the row name keeps the names unique.
        QTest::addRow("%d %s get", slot, row.name)
            << slot << row.name << K::PropertyGet << row.typeName << row.dispId;
        ++slot;
        QTest::addRow("%d %s %s", slot, row.name, row.put == K::PropertyPut ? "let" : "set")
            << slot << row.name << row.put << row.typeName << row.dispId;
        ++slot;
    }
}

void FadewellRegistrationTest::memberOrder()
{
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(tk::MemberKind, kind);
    QFETCH(QString, typeName);
    QFETCH(qint32, dispId);

    const tk::TypeLibrary library = registeredTypeLibrary();
    const tk::InterfaceDesc *iface = library.findInterface(kDefaultInterfaceId);
    QVERIFY(iface);
    // Guards the at() below, and also catches a member added after the last slot, which no row
    // would look at.
    QCOMPARE(iface->members.size(), 21);
    // Slots count from 1 and the list from 0.
    const tk::MemberDesc &member = iface->members.at(slot - 1);
    QCOMPARE(member.name, name);
    QCOMPARE(member.kind, kind);
    QCOMPARE(member.typeName, typeName);
    QCOMPARE(member.dispId, dispId);
    // A get and a method take nothing; a let or set takes the new value.
    const bool takesValue =
        kind == tk::MemberKind::PropertyPut || kind == tk::MemberKind::PropertyPutRef;
    // A property's new value is its one parameter, and its type must be that of the member itself.
    // The count comes first so that first() has something to return.
    QCOMPARE(member.params.size(), takesValue ? 1 : 0);
    if (takesValue)
        QCOMPARE(member.params.first().type, member.type);
}

void FadewellRegistrationTest::events_data()
{
    // Positions count from 0 and dispatch identifiers from 1, so in every row the identifier is
    // the position plus one.
    QTest::addColumn<int>("position");
    QTest::addColumn<qint32>("dispId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("params");

    const QString key = QStringLiteral("KeyCode:Int16,Shift:Int16");
    const QString mouse = QStringLiteral("Button:Int16,Shift:Int16,X:Single,Y:Single");
    QTest::newRow("Click") << 0 << 1 << "Click" << QString();
    QTest::newRow("Resize") << 1 << 2 << "Resize" << QString();
    QTest::newRow("MouseIn") << 2 << 3 << "MouseIn" << QString();
    QTest::newRow("MouseOut") << 3 << 4 << "MouseOut" << QString();
    QTest::newRow("KeyDown") << 4 << 5 << "KeyDown" << key;
    QTest::newRow("KeyPress") << 5 << 6 << "KeyPress"
                              << "KeyAscii:Int16";
    QTest::newRow("KeyUp") << 6 << 7 << "KeyUp" << key;
    QTest::newRow("MouseDown") << 7 << 8 << "MouseDown" << mouse;
    QTest::newRow("MouseMove") << 8 << 9 << "MouseMove" << mouse;
    QTest::newRow("MouseUp") << 9 << 10 << "MouseUp" << mouse;
}

void FadewellRegistrationTest::events()
{
    QFETCH(int, position);
    QFETCH(qint32, dispId);
    QFETCH(QString, name);
    QFETCH(QString, params);

    const tk::TypeLibrary library = registeredTypeLibrary();
    const tk::EventInterfaceDesc *events = library.findEventInterface(kEventInterfaceId);
    QVERIFY(events);
    // An eleventh event would slip past the rows, which look only at positions 0 to 9.
    QCOMPARE(events->events.size(), 10);
    const tk::EventDesc &event = events->events.at(position);
    QCOMPARE(event.name, name);
    QCOMPARE(event.dispId, dispId);
    // Names, types, order and passing by reference are all compared at once as text; an event
    // without parameters gives an empty string.
    QCOMPARE(describeParams(event.params), params);
}

void FadewellRegistrationTest::appearanceEnum()
{
    const QStringList names{
        "Flat",   "Autumn", "Spring",    "Summer",   "Winter",    "Purple",   "Pink",     "Blue",
        "Yellow", "Brown",  "GrayOrang", "NeonBlue", "NeonGreen", "HardGray", "SoftGray", "Custom",
    };
    const tk::TypeLibrary library = registeredTypeLibrary();
    QCOMPARE(library.enums.size(), 1);
    const QList<tk::EnumMemberDesc> &members = library.enums.first().members;
    QCOMPARE(members.size(), names.size());
    // An enumerator's value is its position in the list, so inserting a name anywhere but at the
    // end would renumber those after it. The description repeats the name.
    for (int value = 0; value < names.size(); ++value) {
        QCOMPARE(members.at(value).value, value);
        QCOMPARE(members.at(value).name, names.at(value));
        QCOMPARE(members.at(value).description, names.at(value));
    }
}

void FadewellRegistrationTest::classEntry()
{
    QCOMPARE(m_register(), tk::kOk);
    const tk::ComponentRegistry registry;

    const vbase::Result<tk::RegisteredClass> byProgId =
        registry.FindClass(QStringLiteral("QuavButton105c.QuavButton_c"));
    QVERIFY2(byProgId, qPrintable(byProgId.error().text));
    const vbase::Result<tk::RegisteredClass> byClsid = registry.FindClass(kClassId);
    QVERIFY2(byClsid, qPrintable(byClsid.error().text));
    // Both lookups must lead to the same record, so the checks below need to look at one of them
    // only.
    QCOMPARE(*byClsid, *byProgId);

    const tk::RegisteredClass &entry = *byProgId;
    QCOMPARE(entry.clsid, kClassId);
    QCOMPARE(entry.progId, QStringLiteral("QuavButton105c.QuavButton_c"));
    // Compared as canonical paths because the registered path and the one QLibrary loaded may be
    // spelt differently.
    QCOMPARE(canonical(entry.libraryFile), canonical(m_library.fileName()));
    QCOMPARE(entry.libId, kLibraryId);
    QVERIFY(entry.isControl);
    QCOMPARE(entry.defaultInterface, kDefaultInterfaceId);
    QCOMPARE(entry.defaultSource, kEventInterfaceId);
    QCOMPARE(entry.toolboxBitmapId, 30000);

    // The toolbox picture: a 16 x 15 bitmap file of 24 bits per pixel.
    const QByteArray &bitmap = entry.toolboxBitmap;
    // 54 bytes are the 14-byte file header and the 40-byte info header of a BMP file. The size has
    // to be checked before the fixed offsets below are read.
    QVERIFY(bitmap.size() >= 54);
    QVERIFY(bitmap.startsWith("BM"));
    // BMP fields are little-endian whatever the host's byte order: width at offset 18, height at
    // 22, bits per pixel at 28.
    QCOMPARE(qFromLittleEndian<qint32>(bitmap.constData() + 18), 16);
    QCOMPARE(qFromLittleEndian<qint32>(bitmap.constData() + 22), 15);
    QCOMPARE(qFromLittleEndian<quint16>(bitmap.constData() + 28), quint16(24));
    // Decoding the data shows that the pixels are readable too, not just the header.
    QCOMPARE(QImage::fromData(bitmap, "BMP").size(), QSize(16, 15));

    for (const QUuid &iid : {kDefaultInterfaceId, kEventInterfaceId}) {
        const vbase::Result<tk::RegisteredInterface> iface = registry.FindInterface(iid);
        QVERIFY2(iface, qPrintable(iface.error().text));
        QCOMPARE(iface->libId, kLibraryId);
        // Of the two interfaces only the event interface is a source, one whose calls go from the
        // control to its host.
        QCOMPARE(iface->isSource, iid == kEventInterfaceId);
    }
}

void FadewellRegistrationTest::unregisterRemovesEntries()
{
    QCOMPARE(m_register(), tk::kOk);
    // Registering first gives the removal something to remove; on the registry that init emptied,
    // the lookups below would fail anyway.
    QCOMPARE(m_unregister(), tk::kOk);

    const tk::ComponentRegistry registry;
    QVERIFY(!registry.FindClass(QStringLiteral("QuavButton105c.QuavButton_c")));
    QVERIFY(!registry.FindClass(kClassId));
    QVERIFY(!registry.FindInterface(kDefaultInterfaceId));
    QVERIFY(!registry.FindInterface(kEventInterfaceId));
    QVERIFY(!registry.TypeLibraryOf(kLibraryId));
    const vbase::Result<QList<tk::RegisteredClass>> classes = registry.Classes();
    // Listing an emptied registry must succeed with no classes, which is different from failing to
    // read it.
    QVERIFY(classes);
    QVERIFY(classes->isEmpty());
}

void FadewellRegistrationTest::activation_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("classId");

    const QString progId = QString::fromLatin1(kProgId);
    const QString clsid = kClassId.toString(QUuid::WithBraces);
    QTest::newRow("registered, progId") << true << progId;
    QTest::newRow("registered, class GUID") << true << clsid;
    QTest::newRow("side by side, progId") << false << progId;
    QTest::newRow("side by side, class GUID") << false << clsid;
}

void FadewellRegistrationTest::activation()
{
    QFETCH(bool, registered);
    QFETCH(QString, classId);

    QList<tk::ReferencedLibrary> references;
    // Each row leaves exactly one way to find the class: a registration without references, or a
    // reference with the registry still empty from init.
    if (registered)
        QCOMPARE(m_register(), tk::kOk);
    else
        references << fadewellReference();

    const tk::Activator activator(tk::ComponentRegistry::DefaultPath(), binFolder());
    tk::ActivationResult created = activator.Create(classId, references);
    QVERIFY2(created, qPrintable(created.error().text));
    QCOMPARE(created.error().kind, tk::ActivationError::None);
    QVERIFY(*created);
    // Tells which of the two ways was really taken; the button looks the same either way.
    QCOMPARE(created->fromRegistry(), registered);
    QCOMPARE(canonical(created->libraryFile()), canonical(m_library.fileName()));
    QCOMPARE((*created)->metaObject()->className(), "QuavButton_c");
    // inherits() compares class names, so the toolkit's base class is recognised from its
    // meta-object.
    QVERIFY((*created)->inherits("tk::UserControl"));
    QVERIFY(created->classDesc());
    QCOMPARE(created->classDesc()->clsid, kClassId);
}

void FadewellRegistrationTest::activationFailures_data()
{
    QTest::addColumn<bool>("staleRegistration");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("referencedFile");
    QTest::addColumn<tk::ActivationError>("code");

    const QString progId = QString::fromLatin1(kProgId);
    QTest::newRow("unknown progId, Fadewell referenced")
        << false << "QuavButton105c.NoSuchButton"
        << "Fadewell" << tk::ActivationError::UnknownClass;
    // A freshly generated GUID cannot match a class, so the lookup fails without depending on any
    // fixed value.
    QTest::newRow("unknown class GUID, nothing referenced")
        << false << QUuid::createUuid().toString(QUuid::WithBraces) << QString()
        << tk::ActivationError::UnknownClass;
    QTest::newRow("referenced library missing")
        << false << progId << "NoSuchFadewell" << tk::ActivationError::MissingFile;
    // The class is known here and its file is not there, so the expected error is the missing file
    // and not an unknown class.
    QTest::newRow("registered library file gone")
        << true << progId << QString() << tk::ActivationError::MissingFile;
}

void FadewellRegistrationTest::activationFailures()
{
    QFETCH(bool, staleRegistration);
    QFETCH(QString, classId);
    QFETCH(QString, referencedFile);
    QFETCH(tk::ActivationError, code);

    if (staleRegistration) {
        // The class registered as served by a file that has since gone.
        const tk::TypeLibrary library = registeredTypeLibrary();
        // registeredTypeLibrary returns an empty description on failure; this stops the case
        // before a useless entry is registered.
        QCOMPARE(library.libId, kLibraryId);
        tk::LibraryDescriptor moved{library,
                                    {tk::ClassEntry{kClassId, {}}},
                                    QString::fromLatin1(kFileVersion),
                                    QStringLiteral("Fadewell"),
                                    QStringLiteral(":/fadewell/30000.bmp")};
        // The subfolder "moved" is never created, so the path is sure to name no file.
        const QString gone = m_temp.filePath(QStringLiteral("moved/libFadewell.so"));
        // Registers the real description again under the absent path, on top of the entry the
        // library has just made for itself.
        const vbase::Result<> status = tk::ComponentRegistry().Register(moved, gone);
        QVERIFY2(status, qPrintable(status.error().text));
    }
    QList<tk::ReferencedLibrary> references;
    // An empty file name in the row means that no library is referenced at all.
    if (!referencedFile.isEmpty())
        references << fadewellReference(referencedFile);

    const tk::Activator activator(tk::ComponentRegistry::DefaultPath(), binFolder());
    const tk::ActivationResult created = activator.Create(classId, references);
    QVERIFY(!created);
    QCOMPARE(created.error().kind, code);
    QVERIFY(!created.error().text.isEmpty());
    // A failed result may still be dereferenced, and then holds no object.
    QVERIFY(!(*created));
}

void FadewellRegistrationTest::captionByDispatch()
{
    const tk::Activator activator(tk::ComponentRegistry::DefaultPath(), binFolder());
    tk::ActivationResult created =
        activator.Create(QString::fromLatin1(kProgId), {fadewellReference()});
    QVERIFY2(created, qPrintable(created.error().text));
    // The result keeps ownership of the button; this pointer serves only to check that there is
    // one.
    tk::UserControl *control = created->get();
    QVERIFY(control);

    // The caption goes in and comes back through the dispatch identifier, so the case needs
    // nothing of the button's own class.
    const tk::DispatchResult let =
        tk::DispLet((*created), dispid::Caption, QStringLiteral("Destination"));
    QVERIFY2(let, qPrintable(let.error));
    const tk::DispatchResult get = tk::DispGet((*created), dispid::Caption);
    QVERIFY2(get, qPrintable(get.error));
    QCOMPARE(get.value.toString(), QStringLiteral("Destination"));
}

void FadewellRegistrationTest::unloadOnlyAfterRelease()
{
    // Holds only if every earlier case has released its buttons, so a leak elsewhere in this
    // fixture can show up here.
    QCOMPARE(m_canUnloadNow(), tk::kOk);
    {
        const tk::Activator activator(tk::ComponentRegistry::DefaultPath(), binFolder());
        tk::ActivationResult created =
            activator.Create(QString::fromLatin1(kProgId), {fadewellReference()});
        QVERIFY2(created, qPrintable(created.error().text));
        // While the button lives the library must answer no, since unloading would take away the
        // code the button runs.
        QCOMPARE(m_canUnloadNow(), tk::kFalse);
        // Releases the button explicitly; the result and the activator go at the end of the block,
        // before the library is asked again.
        created->reset();
    }
    QCOMPARE(m_canUnloadNow(), tk::kOk);
}

// Creates the QApplication that the buttons, being widgets, need.
QTEST_MAIN(FadewellRegistrationTest)

#include "tst_fadewell_registration.moc"
