/*
 * Checks the text form of a type library: writing then reading gives an equal library, lookups
 * find entries by identifier or ProgId, and malformed text fails with a reason that names the
 * faulty place. The probe library's declaration is the sample throughout. The bad inputs are
 * mostly made by writing that sample, changing one thing in the JSON and reading it again.
 */
#include "probeids.h"
#include "typelib.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestTypeLib : public QObject
{
    Q_OBJECT
private slots:
    void writeThenReadGivesTheSameLibrary();
    void lookups();
    void malformedTextFails_data();
    void malformedTextFails();
};

void TestTypeLib::writeThenReadGivesTheSameLibrary()
{
    const tk::TypeLibrary declared = probe::TypeLibrary();
    QString error;
    const auto back = tk::ReadTypeLibrary(tk::WriteTypeLibrary(declared), &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(*back, declared);
    // Slot order and identifiers survive, negative and high dispatch ids too.
    tk::TypeLibrary odd = declared;
    odd.interfaces[0].members[0].dispId = -600;
    // 0xFFFFFFFF lies above the signed 32-bit maximum 2147483647, and the same value has to come
    // back.
    odd.lcid = 0xFFFFFFFF;
    // The error argument is optional and left out here.
    QCOMPARE(*tk::ReadTypeLibrary(tk::WriteTypeLibrary(odd)), odd);
}

void TestTypeLib::lookups()
{
    const tk::TypeLibrary lib = probe::TypeLibrary();
    QCOMPARE(lib.findClass(probe::kClassId)->progId, QString::fromLatin1(probe::kProgId));
    // ProgIds match without regard to case.
    QCOMPARE(lib.findClassByProgId(QStringLiteral("toolkittest.probe"))->clsid, probe::kClassId);
    QCOMPARE(lib.findInterface(probe::kInterfaceId)->name, QStringLiteral("_Probe"));
    QCOMPARE(lib.findEventInterface(probe::kEventsId)->events.front().name,
             QStringLiteral("Poked"));
    // Each lookup searches its own kind only: an interface's identifier finds no class, and the
    // events interface is found by findEventInterface() but not by findInterface().
    QVERIFY(!lib.findClass(probe::kInterfaceId));
    QVERIFY(!lib.findClassByProgId(QStringLiteral("ToolkitTest.None")));
    QVERIFY(!lib.findInterface(probe::kEventsId));
    QVERIFY(!lib.findEventInterface(probe::kInterfaceId));
}

void TestTypeLib::malformedTextFails_data()
{
    // A valid document to start from, so that each changed row fails for its one change alone.
    const QJsonObject good =
        QJsonDocument::fromJson(tk::WriteTypeLibrary(probe::TypeLibrary())).object();
    // Works on a copy, so changes do not pile up from row to row.
    const auto with = [&](const std::function<void(QJsonObject &)> &change) {
        QJsonObject o = good;
        change(o);
        return QJsonDocument(o).toJson();
    };
    // Changes one key of the second member of the first interface. Qt's JSON getters return
    // copies, so every level has to be written back, from the member out to the root object.
    const auto member = [](QJsonObject &o, const QString &key, const QJsonValue &value) {
        QJsonArray interfaces = o[QStringLiteral("interfaces")].toArray();
        QJsonObject iface = interfaces[0].toObject();
        QJsonArray members = iface[QStringLiteral("members")].toArray();
        QJsonObject m = members[1].toObject();
        m[key] = value;
        members[1] = m;
        iface[QStringLiteral("members")] = members;
        interfaces[0] = iface;
        o[QStringLiteral("interfaces")] = interfaces;
    };

    QTest::addColumn<QByteArray>("text");
    // Text the error message must contain, usually the quoted key or the path to the bad element.
    QTest::addColumn<QString>("reasonHas");
    QTest::newRow("not JSON") << QByteArray("{\"name\": ") << "not a type library";
    QTest::newRow("empty") << QByteArray() << "not a type library";
    QTest::newRow("a list") << QByteArray("[]") << "not an object";
    QTest::newRow("no name") << with([](QJsonObject &o) { o.remove(QStringLiteral("name")); })
                             << "\"name\"";
    // QUuid itself accepts a GUID without braces, so the reader has to insist on them.
    QTest::newRow("GUID without braces") << with([](QJsonObject &o) {
        o[QStringLiteral("libId")] = QStringLiteral("7d1c4a52-0b3e-4c7a-9e21-5a6f102c8801");
    }) << "\"libId\"";
    QTest::newRow("GUID garbage") << with([](QJsonObject &o) {
        o[QStringLiteral("libId")] = QStringLiteral("{nonsense}");
    }) << "\"libId\"";
    // 70000 is past 65535, the largest 16-bit unsigned number.
    QTest::newRow("version too large")
        << with([](QJsonObject &o) { o[QStringLiteral("majorVersion")] = 70000; })
        << "\"majorVersion\"";
    QTest::newRow("classes not a list")
        << with([](QJsonObject &o) { o[QStringLiteral("classes")] = 3; }) << "\"classes\"";
    // The message must give the position, because many members share the key kind.
    QTest::newRow("unknown member kind") << with([&](QJsonObject &o) {
        member(o, QStringLiteral("kind"), QStringLiteral("Property"));
    }) << "interfaces[0].members[1]";
    // JSON numbers are doubles; 1.5 must be refused, not cut to 1.
    QTest::newRow("fractional dispatch id")
        << with([&](QJsonObject &o) { member(o, QStringLiteral("dispId"), 1.5); }) << "\"dispId\"";
    // 4294967296 is 2 to the power 32, which would become 0 if cut to 32 bits.
    QTest::newRow("dispatch id beyond 32 bits")
        << with([&](QJsonObject &o) { member(o, QStringLiteral("dispId"), 4294967296.0); })
        << "\"dispId\"";
    QTest::newRow("parameter without type") << with([&](QJsonObject &o) {
        member(o, QStringLiteral("params"),
               QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("a")}}});
    }) << "params[0]";
}

void TestTypeLib::malformedTextFails()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reasonHas);
    QString error;
    QVERIFY(!tk::ReadTypeLibrary(text, &error));
    QVERIFY2(error.contains(reasonHas), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestTypeLib)
#include "tst_typelib.moc"
