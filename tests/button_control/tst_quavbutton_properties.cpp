// The button's properties: what each set does and reports, the hooks of a new,
// loaded and saved button, and the property-bag form of a saved button.

#include "QuavPresets.h"
#include "propertybag.h"
#include "quavhost.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <memory>

namespace {
// Keeps the order that entries() gives, so comparing the result with a list checks the order of
// the keys and the absence of extra ones as well as their presence.
QStringList keysOf(const tk::PropertyBag &bag)
{
    QStringList keys;
    for (const auto &entry : bag.entries())
        keys.append(entry.first);
    return keys;
}

// Builds a new picture on each call. The tests compare the button's icon with the result of a
// second call, so they rely on pictures made separately from the same pixels comparing equal.
tk::Picture smallPicture()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return tk::Picture::fromImage(image);
}

// Sets three fields and leaves the others at FontDesc's own defaults, so two calls give equal
// fonts and a loaded font can be compared with a fresh one.
tk::FontDesc courier()
{
    tk::FontDesc f;
    f.name = QStringLiteral("Courier New");
    f.size = 12;
    f.italic = true;
    return f;
}
} // namespace

// Each test builds its own QuavHost, so no button state passes from one test to the next. A
// default host holds a new button that has run InitProperties; one started Bare has only been
// initialized, which is the state in which ReadProperties is called on it. Round trips go from a
// first button through WriteProperties into a bag and from there into a second, bare button.
class TestQuavButtonProperties : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so the scale is fixed before
    // a host is built. Pixel sizes depend on it: the caption panel of 2220 twips is 148 pixels
    // wide at 15.
    void init() { tk::SetTwipsPerPixelOverride(15, 15); }
    // Stands here and not at the end of the tests because a failed QCOMPARE returns from the test
    // function at once, while cleanup still runs.
    void cleanup() { tk::SetTwipsPerPixelOverride(0, 0); }

    void newButton();
    void bareButtonIsFlat();
    void savedUnchangedWritesOnlyAppearance();
    void captionOnlyLoadsFlatWhite();
    void lowerCaseKeysAreFound();
    void foreColorSurvivesSaveAndLoad();
    void everyPropertyRoundTrips();
    // Qt Test pairs a test with its rows by name: the _data slot must be called exactly like the
    // test plus that suffix.
    void damagedValuesLoadAsDefaults_data();
    void damagedValuesLoadAsDefaults();
    void unsignedColoursLoad_data();
    void unsignedColoursLoad();
    void notifications_data();
    void notifications();
    void captionColourRules();
    void appearanceOutsideRange();
    void customColourMembers();
    void disabledKeepsFace_data();
    void disabledKeepsFace();
    void emptyIconClearsPanel();
    void refreshByName();
};

// InitProperties: Yellow, "Quav" in &H206000, the host's font, the four
// custom colours.
void TestQuavButtonProperties::newButton()
{
    QuavHost host;
    QuavButton_c &b = *host.button;
    QCOMPARE(b.Appearance(), int(QuavButton_c::Yellow));
    QCOMPARE(b.Caption(), QStringLiteral("Quav"));
    QCOMPARE(fadewell::Parts(b).label1()->text(), QStringLiteral("Quav"));
    QCOMPARE(b.ForeColor(), 0x206000);
    // The colour number holds red in its lowest byte: 0x206000 is red 0x00, green 0x60 and blue
    // 0x20, the reverse of the order in a QColor.
    QCOMPARE(fadewell::Parts(b).label1()->palette().color(QPalette::WindowText),
             QColor(0x00, 0x60, 0x20));
    QCOMPARE(b.Font(), host.site.AmbientFont);
    QVERIFY(b.Enabled());
    // The state keeps the flag as a 16-bit number, -1 for true and 0 for false, so it is compared
    // with -1 and not with 1.
    QCOMPARE(fadewell::Parts(b).state().Enabled, qint16(-1));
    // In hexadecimal the four defaults are E5E5E5, 808080, F5F5F5 and 505050. Being greys, they
    // read the same in either byte order.
    QCOMPARE(b.BackColorTop(), 15066597);
    QCOMPARE(b.BackColorBottom(), 8421504);
    QCOMPARE(b.BorderColorTop(), 16119285);
    QCOMPARE(b.BorderColorBottom(), 5263440);
}

// Initialize alone leaves a Flat button with number texts in the gradient
// members and empty custom components.
void TestQuavButtonProperties::bareButtonIsFlat()
{
    QuavHost host(QuavHost::Start::Bare);
    const auto &s = host.parts().state();
    QCOMPARE(s.Appearance, 0);
    // The gradient members hold decimal text, not numbers: 14737632 below is E0E0E0, the light
    // edge of the Flat face.
    QCOMPARE(s.redTop, QStringLiteral("128"));
    QCOMPARE(s.lightEdgeColor, QStringLiteral("14737632"));
    QCOMPARE(s.customRedTop, QString());
    QCOMPARE(s.lastHoverEvent, QString());
    QVERIFY(!host.parts().timer1()->isActive());
    QCOMPARE(host.parts().timer1()->interval(), 1);
}

// A value equal to its default is left out of the bag. Appearance is written because a missing key
// loads as 0 while a new button has 8; ForeColor is not, although it is no fixed number, because
// its default follows the preset.
void TestQuavButtonProperties::savedUnchangedWritesOnlyAppearance()
{
    QuavHost host;
    tk::PropertyBag bag;
    host.button->WriteProperties(bag);
    QCOMPARE(keysOf(bag), QStringList{QStringLiteral("Appearance")});
    // Written as a plain 8, since this number is what saved windows contain: renumbering the
    // presets would change how they load.
    QCOMPARE(bag.ReadProperty(QStringLiteral("Appearance")).toInt(), 8);
}

// Missing keys do not load as the values of a new button throughout: Appearance becomes 0, not
// Yellow, and ForeColor becomes white, the caption colour of that preset. The other values do
// match those of a new button.
void TestQuavButtonProperties::captionOnlyLoadsFlatWhite()
{
    QuavHost host(QuavHost::Start::Bare);
    tk::PropertyBag bag;
    bag.set(QStringLiteral("Caption"), QStringLiteral("Go"));
    host.button->ReadProperties(bag);
    QCOMPARE(host.button->Appearance(), 0);
    QCOMPARE(host.button->ForeColor(), 16777215);
    QCOMPARE(host.button->Caption(), QStringLiteral("Go"));
    QVERIFY(host.button->Enabled());
    QCOMPARE(host.button->BackColorTop(), 15066597);
    QCOMPARE(host.button->BorderColorBottom(), 5263440);
}

// The workbench's saved windows hold their keys in lower case.
void TestQuavButtonProperties::lowerCaseKeysAreFound()
{
    QuavHost host(QuavHost::Start::Bare);
    tk::PropertyBag bag;
    bag.set(QStringLiteral("appearance"), 11);
    bag.set(QStringLiteral("caption"), QStringLiteral("Destination"));
    bag.set(QStringLiteral("font"), QVariant::fromValue(courier()));
    bag.set(QStringLiteral("buttonicon"), QVariant::fromValue(smallPicture()));
    // Not one of the ten keys that the button writes; the load has to pass over it without harm to
    // the rest.
    bag.set(QStringLiteral("_extentx"), 4604);
    host.button->ReadProperties(bag);
    QCOMPARE(host.button->Appearance(), 11);
    QCOMPARE(host.button->Caption(), QStringLiteral("Destination"));
    QCOMPARE(host.button->Font(), courier());
    QCOMPARE(host.button->ButtonIcon(), smallPicture());
    // The bag has no ForeColor, so the white comes from preset 11, which has to be loaded first.
    QCOMPARE(host.button->ForeColor(), 16777215);
}

// The ForeColor default is the caption colour of the preset read just before.
void TestQuavButtonProperties::foreColorSurvivesSaveAndLoad()
{
    QuavHost first;
    first.button->SetAppearance(QuavButton_c::Blue);
    first.button->SetForeColor(0x0000FF);
    tk::PropertyBag bag;
    first.button->WriteProperties(bag);
    QCOMPARE(keysOf(bag), (QStringList{QStringLiteral("Appearance"), QStringLiteral("ForeColor")}));

    // A bare button, so the colour found below can only have come from the bag and the preset it
    // names.
    QuavHost second(QuavHost::Start::Bare);
    second.button->ReadProperties(bag);
    QCOMPARE(second.button->Appearance(), int(QuavButton_c::Blue));
    QCOMPARE(second.button->ForeColor(), 0x0000FF);

    // The preset's own colour is not written.
    first.button->SetForeColor(16777215);
    // A new bag, because the first one still holds the ForeColor key from the earlier save.
    tk::PropertyBag plain;
    first.button->WriteProperties(plain);
    QCOMPARE(keysOf(plain), QStringList{QStringLiteral("Appearance")});
}

// All ten values differ from their defaults: all ten keys are written, in
// order, and a second button loads the same values.
void TestQuavButtonProperties::everyPropertyRoundTrips()
{
    QuavHost first;
    QuavButton_c &a = *first.button;
    // Has to come before SetForeColor: setting the appearance replaces the caption colour with the
    // preset's own, and the green set below would be lost.
    a.SetAppearance(QuavButton_c::Custom);
    a.SetCaption(QStringLiteral("Exit"));
    a.SetForeColor(0x00FF00);
    a.SetFont(courier());
    a.SetButtonIcon(smallPicture());
    a.SetEnabled(false);
    a.SetBackColorTop(0x112233);
    a.SetBackColorBottom(0x445566);
    a.SetBorderColorTop(0x778899);
    a.SetBorderColorBottom(0x0A0B0C);
    tk::PropertyBag bag;
    a.WriteProperties(bag);
    QCOMPARE(keysOf(bag), (QStringList{"Appearance", "Caption", "ForeColor", "Font", "ButtonIcon",
                                       "Enabled", "BackColorTop", "BackColorBottom",
                                       "BorderColorTop", "BorderColorBottom"}));

    QuavHost second(QuavHost::Start::Bare);
    QuavButton_c &b = *second.button;
    b.ReadProperties(bag);
    QCOMPARE(b.Appearance(), a.Appearance());
    QCOMPARE(b.Caption(), a.Caption());
    QCOMPARE(b.ForeColor(), a.ForeColor());
    QCOMPARE(b.Font(), a.Font());
    QCOMPARE(b.ButtonIcon(), a.ButtonIcon());
    QCOMPARE(b.Enabled(), false);
    QCOMPARE(b.BackColorTop(), a.BackColorTop());
    QCOMPARE(b.BackColorBottom(), a.BackColorBottom());
    QCOMPARE(b.BorderColorTop(), a.BorderColorTop());
    QCOMPARE(b.BorderColorBottom(), a.BorderColorBottom());
    // Loaded in order, so the Custom face shows the loaded colours.
    QCOMPARE(fadewell::Parts(b).pic1()->image(), fadewell::Parts(a).pic1()->image());
}

// Each row stores something that cannot become the type its key needs. Caption gets a font because
// a number would still convert to text.
void TestQuavButtonProperties::damagedValuesLoadAsDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("Appearance") << "Appearance" << QVariant("zz");
    QTest::newRow("Caption") << "Caption" << QVariant::fromValue(courier());
    QTest::newRow("ForeColor") << "ForeColor" << QVariant("zz");
    QTest::newRow("Font") << "Font" << QVariant(12);
    QTest::newRow("ButtonIcon") << "ButtonIcon" << QVariant("icon.bmp");
    QTest::newRow("Enabled") << "Enabled" << QVariant("maybe");
    QTest::newRow("BackColorTop") << "BackColorTop" << QVariant("zz");
    QTest::newRow("BackColorBottom") << "BackColorBottom" << QVariant("zz");
    QTest::newRow("BorderColorTop") << "BorderColorTop" << QVariant("&HXYZ");
    // 1 shifted left by 40 needs more than 32 bits, and its low 32 bits are all zero. Cutting it
    // down would load black instead of the default 5263440, so this row tells a range check from a
    // truncation.
    QTest::newRow("BorderColorBottom") << "BorderColorBottom" << QVariant(qint64(1) << 40);
}

// A value that does not convert loads as its key's default, exactly as a
// missing key does: the button works and looks like one loaded without the
// key, saves the same bag, and that bag loads the default again.
void TestQuavButtonProperties::damagedValuesLoadAsDefaults()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    tk::PropertyBag missing;
    // A Custom face shows whether the four colours loaded.
    if (key != QLatin1String("Appearance"))
        missing.set(QStringLiteral("Appearance"), int(QuavButton_c::Custom));
    tk::PropertyBag damaged = missing;
    // The key is not in the other bag, so the two differ in this one entry. In the Appearance row
    // the other bag is empty.
    damaged.set(key, stored);

    QuavHost reference(QuavHost::Start::Bare);
    reference.button->ReadProperties(missing);
    QuavHost loaded(QuavHost::Start::Bare);
    loaded.button->ReadProperties(damaged);
    QCOMPARE(memberValue(*loaded.button, key), memberValue(*reference.button, key));
    // Checked apart from the property value, since a text such as "maybe" must not leave the
    // widget itself disabled.
    QVERIFY(loaded.button->isEnabled());
    QCOMPARE(loaded.parts().pic1()->image(), reference.parts().pic1()->image());

    tk::PropertyBag saved;
    loaded.button->WriteProperties(saved);
    tk::PropertyBag savedReference;
    reference.button->WriteProperties(savedReference);
    // Equal keys show that the damaged value was not kept and written back as if it were a
    // setting.
    QCOMPARE(keysOf(saved), keysOf(savedReference));

    QuavHost reloaded(QuavHost::Start::Bare);
    reloaded.button->ReadProperties(saved);
    QCOMPARE(memberValue(*reloaded.button, key), memberValue(*reference.button, key));
    QCOMPARE(reloaded.parts().pic1()->image(), reference.parts().pic1()->image());
}

void TestQuavButtonProperties::unsignedColoursLoad_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("colour");
    QTest::newRow("ForeColor window text")
        << "ForeColor" << QVariant(0x80000008u) << int(0x80000008u);
    QTest::newRow("BackColorTop window background")
        << "BackColorTop" << QVariant(0x80000005u) << int(0x80000005u);
    // 2147483653 is above the signed 32-bit limit of 2147483647, so a plain signed conversion of
    // the text fails. Read as unsigned it is 0x80000005, which as a signed number is -2147483643.
    QTest::newRow("BackColorBottom as decimal text")
        << "BackColorBottom" << QVariant("2147483653") << int(0x80000005u);
    QTest::newRow("BorderColorTop all bits") << "BorderColorTop" << QVariant(0xFFFFFFFFu) << -1;
    QTest::newRow("BorderColorBottom as hex text")
        << "BorderColorBottom" << QVariant("&H80000010") << int(0x80000010u);
}

// Colours stored unsigned (system colours) load as the signed colour with the
// same bits, and save and load again unchanged.
void TestQuavButtonProperties::unsignedColoursLoad()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, colour);
    tk::PropertyBag bag;
    bag.set(key, stored);
    QuavHost loaded(QuavHost::Start::Bare);
    loaded.button->ReadProperties(bag);
    QCOMPARE(memberValue(*loaded.button, key).toInt(), colour);

    tk::PropertyBag saved;
    loaded.button->WriteProperties(saved);
    // Compares the saved value as a colour and not as a raw variant, so the test does not fix the
    // form in which it is stored.
    QCOMPARE(tk::PropertyBag::ToColor(saved.ReadProperty(key)), std::optional<qint32>(colour));
    QuavHost reloaded(QuavHost::Start::Bare);
    reloaded.button->ReadProperties(saved);
    QCOMPARE(memberValue(*reloaded.button, key).toInt(), colour);
}

// The notified column is the exact list of reports in order, and laysOut tells whether the set
// also places the parts again.
void TestQuavButtonProperties::notifications_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("notified");
    QTest::addColumn<bool>("laysOut");
    QTest::newRow("Caption") << "Caption" << QVariant(QStringLiteral("New"))
                             << QStringList{"Caption"} << true;
    QTest::newRow("same Caption again")
        << "Caption" << QVariant(QStringLiteral("Quav")) << QStringList{"Caption"} << true;
    QTest::newRow("ForeColor") << "ForeColor" << QVariant(255) << QStringList{"ForeColor"} << false;
    QTest::newRow("Font") << "Font" << QVariant::fromValue(courier()) << QStringList{"Font"}
                          << true;
    // One set gives two reports: the preset first changes the caption colour, then the appearance
    // itself is reported. It repaints but does not lay out, so a pressed caption stays shifted.
    QTest::newRow("Appearance") << "Appearance" << QVariant(3)
                                << QStringList{"ForeColor", "Appearance"} << false;
    QTest::newRow("ButtonIcon") << "ButtonIcon" << QVariant::fromValue(smallPicture())
                                << QStringList{"ButtonIcon"} << true;
    QTest::newRow("Enabled") << "Enabled" << QVariant(false) << QStringList{"Enabled"} << true;
    QTest::newRow("BackColorTop") << "BackColorTop" << QVariant(1) << QStringList{"BackColorTop"}
                                  << true;
    // 15066597 is the value a new button already has, so this row shows that a set does not return
    // early when nothing changes.
    QTest::newRow("same BackColorTop again")
        << "BackColorTop" << QVariant(15066597) << QStringList{"BackColorTop"} << true;
    QTest::newRow("BackColorBottom")
        << "BackColorBottom" << QVariant(1) << QStringList{"BackColorBottom"} << true;
    QTest::newRow("BorderColorTop")
        << "BorderColorTop" << QVariant(1) << QStringList{"BorderColorTop"} << true;
    QTest::newRow("BorderColorBottom")
        << "BorderColorBottom" << QVariant(1) << QStringList{"BorderColorBottom"} << true;
}

// Each set, through the property a generic dispatch uses, runs its steps and
// reports the changes it makes, even when the value is the same. A set that
// lays out puts back the caption that a press had shifted to the right.
void TestQuavButtonProperties::notifications()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QStringList, notified);
    QFETCH(bool, laysOut);
    QuavHost host;
    // There is no release in this test. The caption stays at 100 + 20 = 120, and only a layout can
    // bring it back to 100.
    press(host.pic1(), QPoint(5, 5));
    QCOMPARE(host.parts().label1()->Left(), 120.0);
    QVERIFY(setMemberValue(*host.button, property, value));
    // Compares the whole list, so building the host and pressing the panel must not have recorded
    // a change.
    QCOMPARE(host.changes, notified);
    QCOMPARE(memberValue(*host.button, property), value);
    QCOMPARE(host.parts().label1()->Left(), laysOut ? 100.0 : 120.0);
}

void TestQuavButtonProperties::captionColourRules()
{
    QuavHost host;
    QuavButton_c &b = *host.button;
    // ForeColor then Appearance: the preset's colour wins.
    b.SetForeColor(0x0000FF);
    b.SetAppearance(QuavButton_c::Pink);
    QCOMPARE(b.ForeColor(), 2105472);
    // Appearance then ForeColor: the chosen colour stays, also over a resize
    // and a property that lays out and repaints.
    b.SetForeColor(0x0000FF);
    // Resizing runs the layout, which must place the caption without taking the preset's colour
    // again.
    host.site.Move(0, 0, 3000, 450);
    b.SetBorderColorTop(0x123456);
    QCOMPARE(b.ForeColor(), 0x0000FF);
    QCOMPARE(fadewell::Parts(b).label1()->ForeColor(), 0x0000FF);
}

void TestQuavButtonProperties::appearanceOutsideRange()
{
    QuavHost host;
    host.button->SetAppearance(QuavButton_c::Summer);
    host.button->SetAppearance(42);
    QCOMPARE(host.button->Appearance(), 42);
    // 42 names no preset, so Summer's caption colour, 0x40A0F0, stays in force, while the number
    // itself is kept and saved without being limited to the valid range.
    QCOMPARE(host.button->ForeColor(), 4235504);
    tk::PropertyBag bag;
    host.button->WriteProperties(bag);
    QCOMPARE(bag.ReadProperty(QStringLiteral("Appearance")).toInt(), 42);
}

// The colour sets fill the members the Custom preset reads.
void TestQuavButtonProperties::customColourMembers()
{
    QuavHost host;
    host.button->SetBackColorTop(255);
    host.button->SetBackColorBottom(static_cast<tk::OleColor>(0x80000005u));
    host.button->SetBorderColorTop(static_cast<tk::OleColor>(0x80000005u));
    const auto &s = host.parts().state();
    // 255 is written as six digits in the order blue, green, red. The last two, FF, become the red
    // component, and the four left over, 0000, supply blue and green.
    QCOMPARE(s.topHex, QStringLiteral("0000FF"));
    QCOMPARE(s.topHexBlueGreen, QStringLiteral("0000"));
    QCOMPARE(s.customRedTop, QStringLiteral("&HFF"));
    QCOMPARE(s.customGreenTop, QStringLiteral("&H00"));
    QCOMPARE(s.customBlueTop, QStringLiteral("&H00"));
    // Only the low 24 bits reach the hex text: 0x80000005 gives 000005 and so red 05. The property
    // still returns the full number, as the last check shows.
    QCOMPARE(s.bottomHex, QStringLiteral("000005"));
    QCOMPARE(s.customRedBottom, QStringLiteral("&H05"));
    QCOMPARE(s.borderTopText, QString::number(qint32(0x80000005u)));
    QCOMPARE(host.button->BackColorBottom(), static_cast<tk::OleColor>(0x80000005u));
}

void TestQuavButtonProperties::disabledKeepsFace_data()
{
    QTest::addColumn<QString>("style");
    // Fusion greys the picture of a disabled label; Windows also etches its text.
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

// Disabled, the button looks as it did: face, caption and icon.
void TestQuavButtonProperties::disabledKeepsFace()
{
    QFETCH(QString, style);
    // A widget does not own the style set on it. The pointer is declared before the host, so the
    // style is destroyed after the widgets that use it.
    const std::unique_ptr<QStyle> look(QStyleFactory::create(style));
    QVERIFY(look);
    QuavHost host;
    host.button->setStyle(look.get());
    // Setting a style on a widget does not reach its children, so each part, the caption and icon
    // labels included, needs its own call.
    for (QWidget *part : host.button->findChildren<QWidget *>())
        part->setStyle(look.get());
    host.button->SetButtonIcon(smallPicture());
    const QImage before = host.parts().pic1()->image();
    // The panel's image holds the painted face alone. The grab also renders the child widgets, so
    // it would show a greyed caption or icon that the image comparison misses.
    const QImage shown = host.button->grab().toImage();
    host.button->SetEnabled(false);
    QVERIFY(!host.button->isEnabled());
    QCOMPARE(host.parts().state().Enabled, qint16(0));
    QCOMPARE(host.parts().pic1()->image(), before);
    QCOMPARE(host.button->grab().toImage(), shown);
}

void TestQuavButtonProperties::emptyIconClearsPanel()
{
    QuavHost host;
    host.button->SetButtonIcon(smallPicture());
    // Makes sure that the icon had reached its label; otherwise the empty pixmap at the end would
    // prove nothing.
    QVERIFY(!host.parts().image2()->pixmap().isNull());
    host.button->SetButtonIcon({});
    QVERIFY(host.button->ButtonIcon().isNull());
    QVERIFY(host.parts().image2()->pixmap().isNull());
}

// A host calls Refresh by name.
void TestQuavButtonProperties::refreshByName()
{
    QuavHost host;
    // invokeMethod finds only slots and methods marked invokable and returns false for others, so
    // this fails if Refresh becomes a plain member function.
    QVERIFY(QMetaObject::invokeMethod(host.button.get(), "Refresh"));
}

// Supplies main() with the application object that must exist before a widget is built. The moc
// include after it is needed because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestQuavButtonProperties)
#include "tst_quavbutton_properties.moc"
