/*
 * Activates a probe control and drives it through tk::Invoke and its shorthands DispGet and
 * DispCall, checking assignments, method calls and refused calls. The registry is isolated once
 * for the run, while init() creates a fresh control before each test function and each data row,
 * so a value set in one row cannot reach the next. The _data functions fill the tables that the
 * tests of the same name fetch row by row. Refused calls are expected as a code and a text inside
 * DispatchResult, not as exceptions.
 */
#include "activation.h"
#include "dispatch.h"
#include "oletypes.h"
#include "toolkitfixture.h"

#include <QApplication>
#include <QTest>

using tk::DispatchError;
using tk::InvokeKind;

// Lets both enumerations serve as table columns, which QTest identifies by their metatype.
Q_DECLARE_METATYPE(tk::DispatchError)
Q_DECLARE_METATYPE(tk::InvokeKind)

class TestDispatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void assignsAndReadsBack_data();
    void assignsAndReadsBack();
    void callsMethods();
    void errorsAreValues_data();
    void errorsAreValues();
    void emptyHandleIsNoObject();

private:
    // Given to the fixture to isolate the registry; the directory goes with the test object, after
    // the last cleanup().
    QTemporaryDir m_home;
    // Filled by init() and released by cleanup(), so no control outlives the test that used it.
    tk::ControlHandle m_probe;
};

void TestDispatch::initTestCase()
{
    QVERIFY(m_home.isValid());
    fixture::isolateRegistry(m_home);
    fixture::clearRegistry();
}

void TestDispatch::init()
{
    // No test here registers the probe, so Create is handed the library by name, identifier,
    // version 1.0 and file name.
    const QList<tk::ReferencedLibrary> references{{QStringLiteral("ToolkitTest"), probe::kLibId, 1,
                                                   0, QString::fromLatin1(probe::kFileName)}};
    tk::ActivationResult r =
        tk::Activator().Create(QString::fromLatin1(probe::kProgId), references);
    // On failure this leaves init() before the result is dereferenced, and QTest then skips the
    // test itself.
    QVERIFY2(r, qPrintable(r.error().text));
    m_probe = std::move(*r);
}

void TestDispatch::cleanup()
{
    m_probe.reset();
}

// Each row assigns value and expects readBack from a later read; the two differ where the property
// converts what it is given.
void TestDispatch::assignsAndReadsBack_data()
{
    QTest::addColumn<qint32>("dispId");
    QTest::addColumn<InvokeKind>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("readBack");
    tk::FontDesc tahoma;
    tahoma.name = QStringLiteral("Tahoma");
    tahoma.bold = true;
    tahoma.charset = 177;
    QTest::newRow("text") << probe::dispid::Caption << InvokeKind::Let << QVariant("Exit")
                          << QVariant("Exit");
    QTest::newRow("number to text")
        << probe::dispid::Caption << InvokeKind::Let << QVariant(12) << QVariant("12");
    // The text is hexadecimal: 0x00FF00 is 255 * 256 = 65280.
    QTest::newRow("colour as hex text")
        << probe::dispid::BackColor << InvokeKind::Let << QVariant("&H00FF00") << QVariant(65280);
    // As a signed 32-bit number 0x80000005 is -2147483643, so a colour may be negative.
    QTest::newRow("system colour") << probe::dispid::BackColor << InvokeKind::Let
                                   << QVariant(qint32(0x80000005)) << QVariant(qint32(0x80000005));
    // 2147483653 does not fit a signed 32-bit number; it is accepted by keeping its bits and reads
    // back as -2147483643.
    QTest::newRow("system colour unsigned")
        << probe::dispid::BackColor << InvokeKind::Let << QVariant(0x80000005u)
        << QVariant(qint32(0x80000005));
    // The upper limit of the unsigned range: 4294967295 has all 32 bits set, which is -1 when
    // signed.
    QTest::newRow("largest unsigned colour")
        << probe::dispid::BackColor << InvokeKind::Let << QVariant(0xFFFFFFFFu) << QVariant(-1);
    // True becomes -1, as in Visual Basic, where QVariant's own conversion would give 1.
    QTest::newRow("True as a number")
        << probe::dispid::BackColor << InvokeKind::Let << QVariant(true) << QVariant(-1);
    QTest::newRow("enumeration") << probe::dispid::Tone << InvokeKind::Let << QVariant(1)
                                 << QVariant(1);
    // Font is assigned with SetRef; the error table below expects Let on it to be refused.
    QTest::newRow("font by reference")
        << probe::dispid::Font << InvokeKind::SetRef << QVariant::fromValue(tahoma)
        << QVariant::fromValue(tahoma);
}

void TestDispatch::assignsAndReadsBack()
{
    QFETCH(qint32, dispId);
    QFETCH(InvokeKind, kind);
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);
    const tk::DispatchResult set = tk::Invoke(m_probe, dispId, kind, {value});
    QVERIFY2(set, qPrintable(set.error));
    // A second call fetches the value, so the comparison sees what the control holds rather than
    // what was passed in.
    const tk::DispatchResult got = tk::DispGet(m_probe, dispId);
    QVERIFY2(got, qPrintable(got.error));
    // The expected type picks the comparison. Only FontDesc must match in type; the other branches
    // convert first, so a number returned as text would still pass.
    if (readBack.metaType() == QMetaType::fromType<tk::FontDesc>())
        QCOMPARE(got.value.value<tk::FontDesc>(), readBack.value<tk::FontDesc>());
    else if (readBack.metaType().id() == QMetaType::QString)
        QCOMPARE(got.value.toString(), readBack.toString());
    else
        QCOMPARE(got.value.toInt(), readBack.toInt());
}

void TestDispatch::callsMethods()
{
    QVERIFY(tk::DispCall(m_probe, probe::dispid::Refresh));
    // The log also holds entries from the control's creation, so only its end is compared.
    QVERIFY(tk::DispGet(m_probe, probe::dispid::HookLog)
                .value.toString()
                .endsWith(QLatin1String("Refresh")));
    // The text argument must become a number before the sum: 2 + 40 is 42, while joining the two
    // would give 240.
    const tk::DispatchResult sum =
        tk::DispCall(m_probe, probe::dispid::Add, {2, QStringLiteral("40")});
    QVERIFY2(sum, qPrintable(sum.error));
    QCOMPARE(sum.value.toInt(), 42);
}

// Each row holds one call that must be refused and the code that tells why.
void TestDispatch::errorsAreValues_data()
{
    QTest::addColumn<qint32>("dispId");
    QTest::addColumn<InvokeKind>("kind");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<DispatchError>("code");
    QTest::newRow("unknown identifier")
        << qint32(0x12345) << InvokeKind::Get << QVariantList{} << DispatchError::UnknownMember;
    QTest::newRow("let on a read-only property")
        << probe::dispid::HookLog << InvokeKind::Let << QVariantList{QVariant("x")}
        << DispatchError::WrongKind;
    QTest::newRow("let on a by-reference property")
        << probe::dispid::Font << InvokeKind::Let
        << QVariantList{QVariant::fromValue(tk::FontDesc{})} << DispatchError::WrongKind;
    QTest::newRow("property called as a method")
        << probe::dispid::Caption << InvokeKind::Call << QVariantList{} << DispatchError::WrongKind;
    QTest::newRow("method read as a property")
        << probe::dispid::Refresh << InvokeKind::Get << QVariantList{} << DispatchError::WrongKind;
    // Text as such is no mismatch, since "&H00FF00" is accepted for the same property; this text
    // holds no number.
    QTest::newRow("text for a colour")
        << probe::dispid::BackColor << InvokeKind::Let << QVariantList{QVariant("red")}
        << DispatchError::TypeMismatch;
    // 4294967296 is one more than the largest colour the other table accepts.
    QTest::newRow("colour beyond 32 bits")
        << probe::dispid::BackColor << InvokeKind::Let << QVariantList{QVariant(qint64(1) << 32)}
        << DispatchError::TypeMismatch;
    QTest::newRow("text for a font")
        << probe::dispid::Font << InvokeKind::SetRef << QVariantList{QVariant("Tahoma")}
        << DispatchError::TypeMismatch;
    QTest::newRow("argument of the wrong type")
        << probe::dispid::Add << InvokeKind::Call << QVariantList{1, QVariant("two")}
        << DispatchError::TypeMismatch;
    // Add takes two arguments, so one is refused by count.
    QTest::newRow("too few arguments") << probe::dispid::Add << InvokeKind::Call << QVariantList{1}
                                       << DispatchError::WrongArgCount;
    QTest::newRow("let without a value") << probe::dispid::Caption << InvokeKind::Let
                                         << QVariantList{} << DispatchError::WrongArgCount;
    // A declared member without an implementation has its own code, apart from UnknownMember.
    QTest::newRow("declared but not implemented")
        << probe::dispid::Missing << InvokeKind::Get << QVariantList{}
        << DispatchError::NotImplemented;
}

void TestDispatch::errorsAreValues()
{
    QFETCH(qint32, dispId);
    QFETCH(InvokeKind, kind);
    QFETCH(QVariantList, args);
    QFETCH(DispatchError, code);
    // Read before the call, so that the last check can show a refused call left the caption alone.
    const QString before = tk::DispGet(m_probe, probe::dispid::Caption).value.toString();
    const tk::DispatchResult r = tk::Invoke(m_probe, dispId, kind, args);
    QCOMPARE(r.code, code);
    QVERIFY(!r);
    QVERIFY(!r.error.isEmpty());
    QCOMPARE(tk::DispGet(m_probe, probe::dispid::Caption).value.toString(), before);
}

void TestDispatch::emptyHandleIsNoObject()
{
    // A default-constructed handle refers to no control, and reading through it must yield a code
    // too.
    const tk::ControlHandle empty;
    QCOMPARE(tk::DispGet(empty, probe::dispid::Caption).code, DispatchError::NoObject);
}

QTEST_MAIN(TestDispatch)
#include "tst_dispatch.moc"
