// The button as a program's code and uic-generated forms use it: created with
// new QuavButton_c(parent), sized in pixels, set through Qt's types, and
// connected to through signals.

#include "QuavButtonIds.h"
#include "quavhost.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTest>
#include <cmath>

using namespace fadewell;

namespace {

using Recorded = QList<RecordedEvent>;

// Every signal of the button, recorded as the event it stands for.
void recordSignals(QuavButton_c *button, Recorded *out)
{
    // The lambda copies the pointer, not the list, so the list has to exist whenever the button
    // emits. Each signal is stored under the id of its event, which lets the result be compared
    // with what a host records.
    const auto add = [out](qint32 id, QVariantList args = {}) { out->append({id, args}); };
    QObject::connect(button, &QuavButton_c::Click, [add] { add(eventid::Click); });
    QObject::connect(button, &QuavButton_c::Resize, [add] { add(eventid::Resize); });
    QObject::connect(button, &QuavButton_c::MouseIn, [add] { add(eventid::MouseIn); });
    QObject::connect(button, &QuavButton_c::MouseOut, [add] { add(eventid::MouseOut); });
    // QVariant::fromValue keeps the arguments as 16-bit values. Passed to QVariant directly, a
    // qint16 would be promoted to int, and describe() would print another type name.
    QObject::connect(button, &QuavButton_c::KeyDown, [add](qint16 k, qint16 s) {
        add(eventid::KeyDown, {QVariant::fromValue(k), QVariant::fromValue(s)});
    });
    QObject::connect(button, &QuavButton_c::KeyPress,
                     [add](qint16 k) { add(eventid::KeyPress, {QVariant::fromValue(k)}); });
    QObject::connect(button, &QuavButton_c::KeyUp, [add](qint16 k, qint16 s) {
        add(eventid::KeyUp, {QVariant::fromValue(k), QVariant::fromValue(s)});
    });
    // x and y need no fromValue, because QVariant has a constructor for float and keeps that type.
    QObject::connect(button, &QuavButton_c::MouseDown, [add](qint16 b, qint16 s, float x, float y) {
        add(eventid::MouseDown, {QVariant::fromValue(b), QVariant::fromValue(s), x, y});
    });
    QObject::connect(button, &QuavButton_c::MouseMove, [add](qint16 b, qint16 s, float x, float y) {
        add(eventid::MouseMove, {QVariant::fromValue(b), QVariant::fromValue(s), x, y});
    });
    QObject::connect(button, &QuavButton_c::MouseUp, [add](qint16 b, qint16 s, float x, float y) {
        add(eventid::MouseUp, {QVariant::fromValue(b), QVariant::fromValue(s), x, y});
    });
}

// Turns events into text with the type name in front of each value, for example 7(short:1,short:0)
// for an event with id 7. QVariant's own comparison treats equal numbers of different numeric
// types as equal, so comparing this text is stricter. An event without arguments ends in empty
// parentheses.
QString describe(const Recorded &events)
{
    QStringList parts;
    for (const RecordedEvent &e : events) {
        QStringList args;
        for (const QVariant &a : e.args)
            args.append(QString::fromLatin1(a.metaType().name()) + QLatin1Char(':') + a.toString());
        parts.append(QString::number(e.id) + QLatin1Char('(') + args.join(QLatin1Char(',')) +
                     QLatin1Char(')'));
    }
    return parts.join(QLatin1Char(' '));
}

// The user action a row of signalsFollowTheEvents() performs; the switch there turns it into calls
// on the button's parts.
enum class Input
{
    ClickPanel,
    RightPressCaption,
    Keys,
    HoverInAndOut,
};

// The pixels of the whole button, as a window shows it.
QImage pixelsOf(QWidget *button)
{
    // grab() renders the widget with its children even when it was never shown, so buttons with
    // and without a window can be compared. The fixed format matters because images of different
    // formats never compare equal.
    return button->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace
// Needed for Input to be a test data column. It stands at global scope because the macro
// specializes a Qt template there.
Q_DECLARE_METATYPE(Input)

class TestQuavButtonCode : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every data row, so each button is created at 15 twips per pixel and
    // the expected extents do not depend on the screen.
    void init() { tk::SetTwipsPerPixelOverride(15, 15); }
    // Runs after a failed row too, which a reset at the end of a test would not, since a failing
    // QCOMPARE returns at once.
    void cleanup() { tk::SetTwipsPerPixelOverride(0, 0); }

    // Qt Test finds the _data function by its name and then runs the test once per row. The names
    // given to QFETCH have to match the columns added there.
    void newButtonIsANewInstance_data();
    void newButtonIsANewInstance();
    void pixelSizeBecomesTheExtent_data();
    void pixelSizeBecomesTheExtent();
    void qtTypesRunTheSets_data();
    void qtTypesRunTheSets();
    void signalsFollowTheEvents_data();
    void signalsFollowTheEvents();
    void buttonOfItsOwnSignals();
};

void TestQuavButtonCode::newButtonIsANewInstance_data()
{
    QTest::addColumn<QString>("member");
    for (const char *member :
         {"Appearance", "Caption", "ForeColor", "Font", "Enabled", "BackColorTop",
          "BackColorBottom", "BorderColorTop", "BorderColorBottom"})
        QTest::newRow(member) << QString::fromLatin1(member);
}

// new QuavButton_c(parent) is what a host gets that creates an instance,
// runs Initialize and InitProperties with the parent's font as the ambient
// font: the same members, the same extent and the same pixels.
void TestQuavButtonCode::newButtonIsANewInstance()
{
    QFETCH(QString, member);
    QWidget form;
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(11);
    // The font is set before the button is created, so that the button starts from the same font
    // the host below gets as its ambient font.
    form.setFont(font);
    auto *button = new QuavButton_c(&form);

    QuavHost host(QuavHost::Start::Bare);
    // The ambient font has to be in place before InitProperties runs, as that call is where the
    // instance takes it up.
    host.site.AmbientFont = tk::FontDesc::fromQFont(font);
    host.button->InitProperties();

    QCOMPARE(memberValue(*button, member), memberValue(*host.button, member));
    // 174 pixels at 15 twips are 2610, and 26 pixels are 390.
    QCOMPARE(button->Width(), 2610);
    QCOMPARE(button->Height(), 390);
    QCOMPARE(button->size(), QSize(174, 26));
    QCOMPARE(button->sizeHint(), QSize(174, 26));
    QCOMPARE(button->Font().name, QStringLiteral("DejaVu Serif"));
    QCOMPARE(pixelsOf(button), pixelsOf(host.button.get()));
    // Running, not being designed: the hover timer starts on a move.
    moveTo(const_cast<tk::PicturePanel *>(fadewell::Parts(*button).pic1()), QPoint(5, 5));
    QVERIFY(fadewell::Parts(*button).timer1()->isActive());
}

void TestQuavButtonCode::pixelSizeBecomesTheExtent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QSize>("pixels");
    // The heights in these rows all differ from the initial 26 pixels, so a button that ignored
    // its new size would fail.
    QTest::newRow("geometry before showing, as uic writes it") << "geometry" << QSize(240, 40);
    QTest::newRow("resized while shown") << "resize" << QSize(120, 30);
    QTest::newRow("in a layout") << "layout" << QSize(300, 34);
}

// However the pixel size is set, it becomes the extent, and the button lays
// its face out for it as for a host that gives it that extent.
void TestQuavButtonCode::pixelSizeBecomesTheExtent()
{
    QFETCH(QString, how);
    QFETCH(QSize, pixels);
    QWidget form;
    auto *button = new QuavButton_c(&form);
    if (how == QLatin1String("geometry")) {
        button->setGeometry(QRect(QPoint(10, 10), pixels));
        form.show();
    } else if (how == QLatin1String("resize")) {
        form.resize(400, 200);
        form.show();
        // Waiting for the window makes the resize act on a button that is really on screen, unlike
        // the geometry row.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        button->resize(pixels);
    } else {
        auto *layout = new QHBoxLayout(&form);
        // Without margins the button can fill the form, so the form's size is also the size
        // expected of the button.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(button);
        form.resize(pixels);
        form.show();
    }
    // Layouts and shown windows may settle only once events are processed, so this check and the
    // next retry while the event loop runs. The height is settled with the width and can be
    // compared directly.
    QTRY_COMPARE(button->size(), pixels);
    QTRY_COMPARE(button->Width(), pixels.width() * 15);
    QCOMPARE(button->Height(), pixels.height() * 15);
    // The icon panel is a square as high as the button: 40 by 40 pixels for a button of 240 by 40.
    QCOMPARE(fadewell::Parts(*button).pic2()->size(), QSize(pixels.height(), pixels.height()));

    QuavHost host(QuavHost::Start::Bare);
    host.site.AmbientFont = tk::FontDesc::fromQFont(form.font());
    host.button->InitProperties();
    // The host works in twips, so 240 by 40 pixels are passed as 3600 by 600. The extent is given
    // after InitProperties, just as the other button was sized after its creation.
    host.site.Move(0, 0, pixels.width() * 15, pixels.height() * 15);
    QCOMPARE(pixelsOf(button), pixelsOf(host.button.get()));
}

void TestQuavButtonCode::qtTypesRunTheSets_data()
{
    // value is what setProperty() receives, member is what the automation-typed member must then
    // return, and notified lists the change notifications in order.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("member");
    QTest::addColumn<QStringList>("notified");
    // The member holds a colour with red in the lowest byte and blue in the third, so QColor(1, 2,
    // 3) becomes 0x030201.
    QTest::newRow("ForeColor") << QByteArray("ForeColor") << QVariant(QColor(1, 2, 3))
                               << QVariant(0x030201) << QStringList{"ForeColor"};
    // Setting the appearance also notifies ForeColor, and does so before Appearance itself.
    QTest::newRow("Appearance") << QByteArray("Appearance")
                                << QVariant::fromValue(QuavButton_c::Winter) << QVariant(qint32(4))
                                << QStringList{"ForeColor", "Appearance"};
    QTest::newRow("BackColorTop") << QByteArray("BackColorTop")
                                  << QVariant(QColor(0x12, 0x34, 0x56)) << QVariant(0x563412)
                                  << QStringList{"BackColorTop"};
    QTest::newRow("BackColorBottom") << QByteArray("BackColorBottom") << QVariant(QColor(Qt::red))
                                     << QVariant(0x0000FF) << QStringList{"BackColorBottom"};
    QTest::newRow("BorderColorTop") << QByteArray("BorderColorTop") << QVariant(QColor(Qt::blue))
                                    << QVariant(0xFF0000) << QStringList{"BorderColorTop"};
    QTest::newRow("BorderColorBottom")
        << QByteArray("BorderColorBottom") << QVariant(QColor(Qt::green)) << QVariant(0x00FF00)
        << QStringList{"BorderColorBottom"};
    QTest::newRow("Enabled") << QByteArray("Enabled") << QVariant(false) << QVariant(false)
                             << QStringList{"Enabled"};
    QTest::newRow("Caption") << QByteArray("Caption") << QVariant(QStringLiteral("&Go"))
                             << QVariant(QStringLiteral("&Go")) << QStringList{"Caption"};
}

// The properties forms and Designer use take Qt's types and run the same
// set as the automation-typed member, with its change notifications.
void TestQuavButtonCode::qtTypesRunTheSets()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QVariant, member);
    QFETCH(QStringList, notified);
    QuavHost host;
    // setProperty() returns false for a name that is not a declared property, since it then only
    // adds a dynamic one. The check therefore catches a misspelled or missing property.
    QVERIFY(host.button->setProperty(property.constData(), value));
    // The whole list is compared, so an extra, repeated or reordered notification fails, and so
    // would one left over from setting up the host.
    QCOMPARE(host.changes, notified);
    QCOMPARE(memberValue(*host.button, QString::fromLatin1(property)), member);
    // The widget's own enabled state has to follow the member, not just the value read back.
    if (property == "Enabled")
        QVERIFY(!host.button->isEnabled());
}

void TestQuavButtonCode::signalsFollowTheEvents_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<QList<qint32>>("raised");
    QTest::newRow("click on the caption panel")
        << Input::ClickPanel << QList<qint32>{eventid::MouseDown, eventid::MouseUp, eventid::Click};
    // This row presses without releasing, so no MouseUp follows.
    QTest::newRow("right press on the caption")
        << Input::RightPressCaption << QList<qint32>{eventid::MouseDown};
    QTest::newRow("keys") << Input::Keys
                          << QList<qint32>{eventid::KeyDown, eventid::KeyPress, eventid::KeyUp};
    // A single move gives both MouseIn and MouseMove; MouseOut comes later, from the hover timer.
    QTest::newRow("hover in and out")
        << Input::HoverInAndOut
        << QList<qint32>{eventid::MouseIn, eventid::MouseMove, eventid::MouseOut};
}

// Every event the button raises to its site is also its signal, in the same
// order and with the same arguments.
void TestQuavButtonCode::signalsFollowTheEvents()
{
    QFETCH(Input, input);
    QFETCH(QList<qint32>, raised);
    QuavHost host;
    Recorded signalled;
    // Connected before any input, as a signal emitted earlier would be missing here while the
    // host's list could still hold its event.
    recordSignals(host.button.get(), &signalled);
    switch (input) {
    case Input::ClickPanel:
        press(host.pic1(), QPoint(10, 5));
        release(host.pic1(), QPoint(10, 5));
        break;
    case Input::RightPressCaption:
        press(host.label1(), QPoint(1, 1), Qt::RightButton);
        break;
    case Input::Keys:
        typeKey(host.pic1(), Qt::Key_A, QStringLiteral("a"));
        break;
    case Input::HoverInAndOut:
        // The hover timer reads the real cursor, so the cursor is put inside before the move is
        // delivered. Otherwise a tick could find it outside too early.
        QCursor::setPos(host.button->mapToGlobal(QPoint(40, 10)));
        // moveTo() takes a position within Pic1. With the 26 pixel icon panel on the left, button
        // pixel (40, 10) is (14, 10) there.
        moveTo(host.pic1(), QPoint(40, 10) - host.parts().pic1()->pos());
        QCursor::setPos(host.button->mapToGlobal(QPoint(400, 300)));
        // Moving the cursor out raises nothing by itself. The event loop has to run until a timer
        // tick notices it and adds the third event.
        QTRY_COMPARE(host.eventIds().size(), 3);
        break;
    }
    QCOMPARE(host.eventIds(), raised);
    // The ids were checked above; this also compares argument values and types between signals and
    // site events.
    QCOMPARE(describe(signalled), describe(host.events));
}

// A button on its own has no one to raise events to but its connections.
void TestQuavButtonCode::buttonOfItsOwnSignals()
{
    QWidget form;
    auto *button = new QuavButton_c(&form);
    Recorded signalled;
    recordSignals(button, &signalled);
    auto *panel = const_cast<tk::PicturePanel *>(fadewell::Parts(*button).pic1());
    press(panel, QPoint(10, 5));
    release(panel, QPoint(10, 5));
    // Checked before the list is indexed, because a failure returns here. No MouseIn is among the
    // three, since the button was pressed without a move.
    QCOMPARE(signalled.size(), 3);
    QCOMPARE(signalled[0].id, eventid::MouseDown);
    // X in twips from the button's left edge: the icon panel's 26 pixels and 10 more.
    QCOMPARE(signalled[0].args.value(2).toFloat(), float((26 + 10) * 15));
    QCOMPARE(signalled[2].id, eventid::Click);
}

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestQuavButtonCode)
#include "tst_quavbutton_code.moc"
