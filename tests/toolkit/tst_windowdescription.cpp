/*
 * Takes window descriptions through JSON text, files and live controls and checks that they come
 * back the same. The helpers build descriptions of probe controls; tests write and read these as
 * text, or hand them to HostedWindow::Create and inspect the resulting controls through dispatch
 * calls. Describe() turns a live window back into a description, which closes the circle. The
 * scale is fixed at 15 twips per pixel for the whole run, and the pixel geometry expected below
 * depends on it.
 */
#include "dispatch.h"
#include "toolkitfixture.h"
#include "usercontrol.h"
#include "windowdescription.h"

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using tk::HostedControlDesc;
using tk::WindowDescription;

namespace {

// Serves both as a stored property and as the ambient font, and each call returns an equal value,
// so tests can compare with a fresh one.
tk::FontDesc tahoma()
{
    tk::FontDesc f;
    f.name = QStringLiteral("Tahoma");
    // 8.25 has an exact binary form, so comparing it for equality after a round trip is sound.
    f.size = 8.25;
    f.bold = true;
    f.charset = 177;
    return f;
}

// Create is given this reference in each test that makes controls, because nothing here registers
// the probe.
tk::ReferencedLibrary probeReference()
{
    return {QStringLiteral("ToolkitTest"), probe::kLibId, 1, 0,
            QString::fromLatin1(probe::kFileName)};
}

// Describes a probe control the way a saved window holds it. Positions and sizes are in twips, so
// 1500 by 450 is 100 by 30 pixels at 15 twips per pixel. An index of -1 means that the control is
// not an element of a control array.
HostedControlDesc probeControl(const QString &name, int index, int left, int top,
                               const QString &caption)
{
    HostedControlDesc c;
    c.name = name;
    c.index = index;
    c.classId = QString::fromLatin1(probe::kProgId);
    c.left = left;
    c.top = top;
    c.width = 1500;
    c.height = 450;
    c.toolTip = name + QStringLiteral(" tip");
    // The bag carries the size a second time, in hundredths of a millimetre: 1500 twips give 1500
    // * 2540 / 1440 = 2645.8, rounded to 2646. It has to agree with the width and height above.
    c.properties.set(QStringLiteral("_extentx"), tk::TwipsToHimetric(1500));
    c.properties.set(QStringLiteral("_extenty"), tk::TwipsToHimetric(450));
    c.properties.set(QStringLiteral("caption"), caption); // saved windows hold lower-case keys
    return c;
}

// Builds a window whose first control holds whole and fractional numbers, a truth value, text, a
// font and a picture, so one round trip covers them all.
WindowDescription everyKindOfValue()
{
    // A small image in a single colour, so that any pixel can be checked after decoding.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    WindowDescription w;
    w.name = QStringLiteral("Form1");
    // createUuid() gives a new identifier on each call, so two results of this function are never
    // equal. A test has to keep one and compare with that.
    w.references = {
        probeReference(),
        {QStringLiteral("Other"), QUuid::createUuid(), 2, 5, QStringLiteral("libother.so")}};
    HostedControlDesc c =
        probeControl(QStringLiteral("Command1"), 3, 15, 30, QStringLiteral("Exit"));
    c.properties.set(QStringLiteral("appearance"), 8);
    c.properties.set(QStringLiteral("enabled"), false);
    // 0.1 has no exact binary form and comes back equal only if enough digits are written.
    c.properties.set(QStringLiteral("ratio"), 0.1);
    c.properties.set(QStringLiteral("font"), QVariant::fromValue(tahoma()));
    c.properties.set(QStringLiteral("buttonicon"),
                     QVariant::fromValue(tk::Picture::fromImage(image)));
    c.properties.set(QStringLiteral("empty"), QString());
    // One control is an array element with index 3 and the other stands alone with -1, so both
    // forms of index are written.
    w.controls = {c, probeControl(QStringLiteral("Label1"), -1, 0, 0, QStringLiteral("x"))};
    return w;
}

} // namespace

class TestWindowDescription : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writeThenReadGivesTheSameWindow();
    void savingThroughALinkWritesWhereItLeads();
    void malformedTextFails_data();
    void malformedTextFails();
    void unsupportedValueIsNotWritten();
    void extentConversion_data();
    void extentConversion();
    void createsControlsHookByHook();
    void eventsReachTheHostWithNameAndIndex();
    void describesTheWindowBack();
    void keepsAControlThatFailedToLoad();
    void answersForEachControlThatFailed();

private:
    QTemporaryDir m_home;
    // Parent of the controls a test creates. Each HostedWindow is a local of its test and so is
    // gone before cleanup() deletes the parent.
    std::unique_ptr<QWidget> m_parent;
};

void TestWindowDescription::initTestCase()
{
    QVERIFY(m_home.isValid());
    fixture::isolateRegistry(m_home);
    fixture::clearRegistry();
    // 1440 twips to the inch divided by 15 is 96 pixels to the inch; fixing it keeps the results
    // independent of the screen.
    tk::SetTwipsPerPixelOverride(15, 15);
}

void TestWindowDescription::init()
{
    m_parent = std::make_unique<QWidget>();
}

void TestWindowDescription::cleanup()
{
    m_parent.reset();
}

void TestWindowDescription::writeThenReadGivesTheSameWindow()
{
    const WindowDescription w = everyKindOfValue();
    const auto text = tk::WriteWindowDescription(w);
    QVERIFY2(text, qPrintable(text.error().text));
    const auto back = tk::ReadWindowDescription(*text);
    QVERIFY2(back, qPrintable(back.error().text));
    QCOMPARE(*back, w);
    // Value types survive exactly, not just as equal-looking values.
    const tk::PropertyBag &bag = back->controls.front().properties;
    // The key was stored in lower case and is asked for in mixed case, so lookups ignore case.
    // JSON has a single number type, so the text must record that this one is a qint32.
    QCOMPARE(bag.ReadProperty(QStringLiteral("Appearance")).metaType(),
             QMetaType::fromType<qint32>());
    QCOMPARE(bag.ReadProperty(QStringLiteral("Enabled")).metaType(), QMetaType::fromType<bool>());
    // (2, 1) is the last pixel of the 3 by 2 image, so the picture must have survived to its end.
    QCOMPARE(bag.ReadProperty(QStringLiteral("ButtonIcon"))
                 .value<tk::Picture>()
                 .image()
                 .pixelColor(2, 1),
             QColor(Qt::blue));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Form1.json"));
    QVERIFY(tk::SaveWindowDescription(path, w));
    const auto loaded = tk::LoadWindowDescription(path);
    QVERIFY2(loaded, qPrintable(loaded.error().text));
    QCOMPARE(*loaded, w);
    // A missing file is a failure that names the file, not an empty window.
    const auto missing = tk::LoadWindowDescription(dir.filePath(QStringLiteral("none.json")));
    QVERIFY(!missing);
    QVERIFY(missing.error().text.contains(QLatin1String("none.json")));
}

void TestWindowDescription::savingThroughALinkWritesWhereItLeads()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only the directory is created, so the link points at a file that does not exist yet and
    // saving has to create it there.
    const QString kept = dir.filePath(QStringLiteral("kept/Form1.json"));
    QVERIFY(QDir().mkpath(QFileInfo(kept).absolutePath()));
    const QString path = dir.filePath(QStringLiteral("Form1.json"));
    QVERIFY(QFile::link(kept, path));

    const WindowDescription w = everyKindOfValue();
    const vbase::Result<> saved = tk::SaveWindowDescription(path, w);
    QVERIFY2(saved, qPrintable(saved.error().text));
    // The path must still be a link afterwards, not a plain file put in its place.
    QVERIFY(QFileInfo(path).isSymLink());
    // Loaded by the target's own name, so the content cannot come from a file at the link's path.
    const auto loaded = tk::LoadWindowDescription(kept);
    QVERIFY2(loaded, qPrintable(loaded.error().text));
    QCOMPARE(*loaded, w);
}

void TestWindowDescription::malformedTextFails_data()
{
    // Most control and property rows change one thing in this valid text, so the failure can be
    // traced to that change.
    const QJsonObject good =
        QJsonDocument::fromJson(*tk::WriteWindowDescription(everyKindOfValue())).object();
    // Applies change to the first control and returns the new text. Qt's JSON values are copies,
    // so the changed control has to be put back into the array and the array back into the object,
    // or the change would be lost.
    const auto withControl = [&](const std::function<void(QJsonObject &)> &change) {
        QJsonObject o = good;
        QJsonArray controls = o[QStringLiteral("controls")].toArray();
        QJsonObject c = controls[0].toObject();
        change(c);
        controls[0] = c;
        o[QStringLiteral("controls")] = controls;
        return QJsonDocument(o).toJson();
    };
    // Appends a property to those the first control already has; the valid ones before it must not
    // hide the bad one.
    const auto withProperty = [&](const QJsonObject &property) {
        return withControl([&](QJsonObject &c) {
            QJsonArray props = c[QStringLiteral("properties")].toArray();
            props.append(property);
            c[QStringLiteral("properties")] = props;
        });
    };
    // The name X is not among the control's keys, so these rows fail for their type or value and
    // not for a repeated key.
    const auto prop = [](const char *type, const QJsonValue &value) {
        return QJsonObject{{QStringLiteral("name"), QStringLiteral("X")},
                           {QStringLiteral("type"), QLatin1String(type)},
                           {QStringLiteral("value"), value}};
    };

    QTest::addColumn<QByteArray>("text");
    // A part of the expected error text, so that a row cannot pass by failing for another reason.
    QTest::addColumn<QString>("reasonHas");
    QTest::newRow("not JSON") << QByteArray("{") << "Not a window description";
    QTest::newRow("no format") << QByteArray("{\"controls\": []}") << "format";
    QTest::newRow("controls not a list")
        << QByteArray(R"({"format": 1, "window": "F", "references": [], "controls": {}})")
        << "lists";
    QTest::newRow("reference with a bad GUID")
        << QByteArray(
               R"({"format": 1, "window": "F", "references": [{"name": "a", "libId": "x", "version": "1.0", "file": "f"}], "controls": []})")
        << "libId";
    QTest::newRow("reference with a bad version")
        << QByteArray(
               R"({"format": 1, "window": "F", "references": [{"name": "a", "libId": "{7D1C4A52-0B3E-4C7A-9E21-5A6F102C8801}", "version": "one", "file": "f"}], "controls": []})")
        << "version";
    QTest::newRow("place as text")
        << withControl([](QJsonObject &c) { c[QStringLiteral("left")] = QStringLiteral("15"); })
        << "\"left\"";
    // -1 is valid for a control outside an array, which makes -2 the first value below the range.
    QTest::newRow("index below -1")
        << withControl([](QJsonObject &c) { c[QStringLiteral("index")] = -2; }) << "\"index\"";
    QTest::newRow("no class") << withControl([](QJsonObject &c) {
        c.remove(QStringLiteral("class"));
    }) << "\"class\"";
    QTest::newRow("unknown value type") << withProperty(prop("currency", 1)) << "unknown type";
    // 4294967296 is 2 to the power 32, far above the int32 limit of 2147483647. JSON numbers are
    // read as doubles, so the range needs a check of its own.
    QTest::newRow("int32 too large") << withProperty(prop("int32", 4294967296.0)) << "int32";
    // A number is not taken for a truth value: the stored type and the JSON type have to agree.
    QTest::newRow("bool as number") << withProperty(prop("bool", 1)) << "bool";
    QTest::newRow("font without charset")
        << withProperty(
               prop("font", QJsonObject{{QStringLiteral("name"), QStringLiteral("Tahoma")}}))
        << "font";
    // The star is outside the base64 alphabet. Qt's lenient decoding would skip both and give
    // empty data instead of an error.
    QTest::newRow("picture not base64")
        << withProperty(prop("picture", QStringLiteral("**"))) << "picture";
    // The first control already has "caption", and keys that differ only in case count as the
    // same.
    QTest::newRow("key twice") << withProperty(QJsonObject{
                                      {QStringLiteral("name"), QStringLiteral("CAPTION")},
                                      {QStringLiteral("type"), QStringLiteral("text")},
                                      {QStringLiteral("value"), QStringLiteral("again")}})
                               << "twice";
}

void TestWindowDescription::malformedTextFails()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, reasonHas);
    const auto r = tk::ReadWindowDescription(text);
    QVERIFY(!r);
    QVERIFY2(r.error().text.contains(reasonHas), qPrintable(r.error().text));
}

void TestWindowDescription::unsupportedValueIsNotWritten()
{
    WindowDescription w = everyKindOfValue();
    // The format has no type for a QPoint, so writing must fail as a whole instead of dropping the
    // property.
    w.controls[1].properties.set(QStringLiteral("Where"), QPoint(1, 2));
    const auto text = tk::WriteWindowDescription(w);
    QVERIFY(!text);
    // The error names both the control and the property, since a window can hold many of each.
    QVERIFY2(text.error().text.contains(QLatin1String("Label1")) &&
                 text.error().text.contains(QLatin1String("Where")),
             qPrintable(text.error().text));
    QTemporaryDir dir;
    QVERIFY(!tk::SaveWindowDescription(dir.filePath(QStringLiteral("f.json")), w));
    // A refused save must not leave an empty or partial file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("f.json"))));
}

// An inch is 1440 twips or 2540 himetric units, and results are rounded to the nearest: 2610 *
// 2540 / 1440 is 4603.75, which gives 4604.
void TestWindowDescription::extentConversion_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("himetric");
    QTest::newRow("button width") << 2610 << 4604;
    QTest::newRow("button height") << 390 << 688;
    QTest::newRow("zero") << 0 << 0;
    // 15 twips are 26.46 units, stored as 26. On the way back 26 units are 14.74 twips, which must
    // round up to 15; cutting off the fraction would lose a twip.
    QTest::newRow("one pixel") << 15 << 26;
}

void TestWindowDescription::extentConversion()
{
    QFETCH(int, twips);
    QFETCH(int, himetric);
    // Both directions are checked, so a size that is saved and loaded again does not drift.
    QCOMPARE(tk::TwipsToHimetric(twips), himetric);
    QCOMPARE(tk::HimetricToTwips(himetric), twips);
}

void TestWindowDescription::createsControlsHookByHook()
{
    WindowDescription w;
    w.references = {probeReference()};
    w.controls = {probeControl(QStringLiteral("Cmd"), 0, 0, 0, QStringLiteral("Open")),
                  probeControl(QStringLiteral("Cmd"), 1, 0, 450, QStringLiteral("Close"))};
    tk::HostedWindow window(m_parent.get());
    // Set before Create, because the controls take it up while they are being created.
    window.AmbientFont = tahoma();
    QStringList changed;
    // Also set before Create, so that changes made while the properties load are recorded.
    window.PropertyChangedSink = [&](tk::HostedControl &c, const QString &p) {
        changed << QStringLiteral("%1(%2).%3").arg(c.site.Name).arg(c.site.Index).arg(p);
    };
    const vbase::Result<> created = window.Create(w);
    QVERIFY2(created, qPrintable(created.error().text));
    QCOMPARE(window.controls().size(), std::size_t(2));

    // Control names are matched without regard to case, and the index picks the element.
    tk::HostedControl *second = window.control(QStringLiteral("cmd"), 1);
    QVERIFY(second);
    // Without an index an array's name finds nothing, since neither element has index -1.
    QVERIFY(!window.control(QStringLiteral("Cmd"), -1));
    // Initialize sets the design extent, ReadProperties loads the bag, then the site places it.
    QCOMPARE(tk::DispGet(second->handle, probe::dispid::HookLog).value.toString(),
             QStringLiteral("Initialize,Resize,ReadProperties,Resize"));
    QCOMPARE(tk::DispGet(second->handle, probe::dispid::Caption).value.toString(),
             QStringLiteral("Close"));
    // The description holds no font for this control, so it shows the ambient one.
    QCOMPARE(tk::DispGet(second->handle, probe::dispid::Font).value.value<tk::FontDesc>(),
             tahoma());
    // The bag's key is in lower case, yet the change is reported under the property's name as
    // declared.
    QVERIFY(changed.contains(QStringLiteral("Cmd(1).Caption")));
    QCOMPARE(second->control()->parentWidget(), m_parent.get());
    // In pixels at 15 twips each: top 450 / 15 = 30, width 1500 / 15 = 100, height 450 / 15 = 30.
    QCOMPARE(second->control()->geometry(), QRect(0, 30, 100, 30));
    QCOMPARE(second->control()->toolTip(), QStringLiteral("Cmd tip"));
    QCOMPARE(second->site.control(), second->control());
}

// Two controls share one name here, so only the index tells the host which of them raised the
// event.
void TestWindowDescription::eventsReachTheHostWithNameAndIndex()
{
    WindowDescription w;
    w.references = {probeReference()};
    w.controls = {probeControl(QStringLiteral("Cmd"), 0, 0, 0, QStringLiteral("a")),
                  probeControl(QStringLiteral("Cmd"), 1, 0, 450, QStringLiteral("b"))};
    tk::HostedWindow window(m_parent.get());
    QList<tk::HostedEvent> events;
    window.EventSink = [&](const tk::HostedEvent &e) {
        // The event is stored before its argument is overwritten, so the checks below see the
        // value as it arrived.
        events.append(e);
        const_cast<tk::HostedEvent &>(e).args[0] = 0; // a handler may scribble on its copy
    };
    QVERIFY(window.Create(w));
    tk::HostedControl *second = window.control(QStringLiteral("Cmd"), 1);
    QVERIFY(tk::DispCall(second->handle, probe::dispid::Poke, {7}));
    // Exactly one event: creating the controls raised none, and the first control stays silent.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].control, QStringLiteral("Cmd"));
    QCOMPARE(events[0].index, 1);
    QCOMPARE(events[0].dispId, probe::eventid::Poked);
    QCOMPARE(events[0].event, QStringLiteral("Poked"));
    QCOMPARE(events[0].args, QVariantList{QVariant::fromValue(qint16(7))});
    // The sink set its argument to 0, yet the control's log still says 7, so the host's change did
    // not reach the control.
    QVERIFY(tk::DispGet(second->handle, probe::dispid::HookLog)
                .value.toString()
                .endsWith(QLatin1String("Poked 7")));
}

void TestWindowDescription::describesTheWindowBack()
{
    WindowDescription w;
    w.name = QStringLiteral("frmAbout");
    w.references = {probeReference()};
    w.controls = {probeControl(QStringLiteral("Command1"), -1, 60, 75, QStringLiteral("About"))};
    tk::HostedWindow window(m_parent.get());
    QVERIFY(window.Create(w));
    // Called without an index, control() finds the control that is not part of an array.
    tk::HostedControl *c = window.control(QStringLiteral("Command1"));
    // Caption, place and tip are all changed after creation, so Describe() has to read the live
    // control and cannot simply return the description it was given.
    QVERIFY(tk::DispLet(c->handle, probe::dispid::Caption, QStringLiteral("HowTo")));
    c->site.Move(90, 120, 2610, 390);
    c->site.SetToolTipText(QStringLiteral("Help"));

    const WindowDescription back = window.Describe();
    QCOMPARE(back.name, w.name);
    QCOMPARE(back.references, w.references);
    QCOMPARE(back.controls.size(), 1);
    const HostedControlDesc &d = back.controls.front();
    QCOMPARE(d.name, QStringLiteral("Command1"));
    QCOMPARE(d.index, -1);
    QCOMPARE(d.classId, QString::fromLatin1(probe::kProgId));
    // All four values are multiples of 15, so they stand for whole pixels and come back without
    // rounding.
    QCOMPARE(QList<int>({d.left, d.top, d.width, d.height}), QList<int>({90, 120, 2610, 390}));
    QCOMPARE(d.toolTip, QStringLiteral("Help"));
    // The extent first, then what the control wrote: BackColor and Font equal
    // their defaults and are left out.
    QStringList keys;
    for (const auto &entry : d.properties.entries())
        keys << entry.first;
    QCOMPARE(keys, QStringList({QStringLiteral("_extentx"), QStringLiteral("_extenty"),
                                QStringLiteral("Caption")}));
    // Worked out from the new size: 2610 twips give 4604, where the loaded description had 2646
    // for 1500 twips.
    QCOMPARE(d.properties.ReadProperty(QStringLiteral("_extentx")).toInt(), 4604);
    QCOMPARE(d.properties.ReadProperty(QStringLiteral("_extenty")).toInt(), 688);

    // What was written loads into the same state.
    const auto reread = tk::ReadWindowDescription(*tk::WriteWindowDescription(back));
    QVERIFY(reread);
    tk::HostedWindow again(m_parent.get());
    QVERIFY(again.Create(*reread));
    QCOMPARE(tk::DispGet(again.control(QStringLiteral("Command1"))->handle, probe::dispid::Caption)
                 .value.toString(),
             QStringLiteral("HowTo"));
    // Describing the reloaded window gives the same description, so repeated saving and loading
    // does not change it.
    QCOMPARE(again.Describe(), back);
}

void TestWindowDescription::keepsAControlThatFailedToLoad()
{
    WindowDescription w;
    w.references = {probeReference()};
    // Placed between two controls that load, so the test can see that creation goes on after the
    // failure and that the order is kept.
    HostedControlDesc lost = probeControl(QStringLiteral("Lost"), -1, 0, 0, QStringLiteral("?"));
    lost.classId = QStringLiteral("ToolkitTest.Nothing");
    w.controls = {probeControl(QStringLiteral("First"), -1, 0, 0, QStringLiteral("1")), lost,
                  probeControl(QStringLiteral("Last"), -1, 0, 450, QStringLiteral("3"))};
    tk::HostedWindow window(m_parent.get());
    const vbase::Result<> created = window.Create(w);
    // Create reports failure although the other controls exist and can be used.
    QVERIFY(!created);
    QVERIFY2(created.error().text.contains(QLatin1String("Lost")) &&
                 created.error().text.contains(QLatin1String("ToolkitTest.Nothing")),
             qPrintable(created.error().text));
    QCOMPARE(window.controls().size(), std::size_t(2));
    QVERIFY(window.control(QStringLiteral("Last")));

    const WindowDescription back = window.Describe();
    QCOMPARE(back.controls.size(), 3);
    // The failed control has no live object to read, so its description is returned unchanged at
    // its old position. Saving the window therefore does not lose it.
    QCOMPARE(back.controls[1], lost);
    QCOMPARE(back.controls[2].name, QStringLiteral("Last"));
}

// Each control that cannot be created is named with its own reason, in
// description order, a control array's element with its index; a second
// Create forgets the first one's failures.
void TestWindowDescription::answersForEachControlThatFailed()
{
    WindowDescription w;
    w.references = {probeReference()};
    // An array element whose class the referenced library does not have.
    HostedControlDesc unknown = probeControl(QStringLiteral("cmd"), 1, 0, 0, QStringLiteral("?"));
    unknown.classId = QStringLiteral("ToolkitTest.Nothing");
    // Fails with a different class name, so each entry can be matched to its own reason.
    HostedControlDesc unreferenced =
        probeControl(QStringLiteral("Lost"), -1, 0, 450, QStringLiteral("?"));
    unreferenced.classId = QStringLiteral("ToolkitTest.Other");
    w.controls = {probeControl(QStringLiteral("cmd"), 0, 0, 0, QStringLiteral("1")), unknown,
                  unreferenced};
    tk::HostedWindow window(m_parent.get());
    QVERIFY(!window.Create(w));
    const QList<tk::ControlFailure> failures = window.Failures();
    QCOMPARE(failures.size(), 2);
    // The element's index is part of the name, since "cmd" alone would also fit the control that
    // loaded.
    QCOMPARE(failures[0].control, QStringLiteral("cmd(1)"));
    QCOMPARE(failures[0].error.kind, tk::ActivationError::UnknownClass);
    QVERIFY2(failures[0].error.text.contains(QLatin1String("ToolkitTest.Nothing")),
             qPrintable(failures[0].error.text));
    QCOMPARE(failures[1].control, QStringLiteral("Lost"));
    QVERIFY2(failures[1].error.text.contains(QLatin1String("ToolkitTest.Other")),
             qPrintable(failures[1].error.text));

    // Only the control that loads is left, so the same window can be created again without
    // failures.
    w.controls = {w.controls.first()};
    QVERIFY(window.Create(w));
    QVERIFY(window.Failures().isEmpty());
}

QTEST_MAIN(TestWindowDescription)
#include "tst_windowdescription.moc"
