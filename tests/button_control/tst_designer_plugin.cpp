// The Qt Designer plugin of QuavButton_c, loaded the way Designer loads it:
// by QPluginLoader, through its interface only.

#include "usercontrol.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPixmap>
#include <QPluginLoader>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

namespace {

// Drives the plugin as a form editor would and checks what a placed button looks like and how it
// reacts. initTestCase fixes the twips scale, loads the plugin and leaves the interface pointer
// that the later tests share, so nothing works before it has succeeded. Each test then makes its
// own button, reaches it by property name through the meta-object, and casts to tk::UserControl
// where it needs twips or the site. Expected colours pass through one helper that takes red from
// the lowest byte.
QColor rgb(quint32 bbggrr)
{
    // 0x206000 gives red 0x00, green 0x60 and blue 0x20.
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

// The width and height of the geometry in a widget box entry; empty when absent.
QSize domGeometry(const QString &xml, QString *widgetClass)
{
    // Reads the XML as a stream and reacts to start tags by name alone, at whatever depth they
    // stand. If a name occurs more than once, the last one wins.
    QXmlStreamReader reader(xml);
    QSize size;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("widget"))
            *widgetClass = reader.attributes().value(QLatin1String("class")).toString();
        else if (reader.name() == QLatin1String("width"))
            size.setWidth(reader.readElementText().toInt());
        else if (reader.name() == QLatin1String("height"))
            size.setHeight(reader.readElementText().toInt());
    }
    // Malformed XML gives the invalid QSize(), although widgetClass may already have been written
    // by then.
    return reader.hasError() ? QSize() : size;
}

} // namespace

// Qt Test runs the slots in the order declared here, and skips the test functions when
// initTestCase fails, so they use m_plugin without checking it.
class tst_DesignerPlugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identity();
    void toolboxPicture();
    void presets_data();
    void presets();
    void newButton_data();
    void newButton();
    void newButtonTakesTheFormsFont();
    void editsRunTheControlsSets();
    void designerResizeBecomesTheExtent();
    void placedButtonIsBeingDesigned();

private:
    // The caller owns the button through the returned pointer. Tests that need a form call
    // createWidget directly instead, because there the form as parent deletes the button.
    std::unique_ptr<QWidget> create(QWidget *parent = nullptr)
    {
        return std::unique_ptr<QWidget>(m_plugin->createWidget(parent));
    }

    // Owns the plugin's root object; m_plugin merely borrows it, so it must not be deleted here
    // and is valid only while the plugin stays loaded.
    QPluginLoader m_loader{QStringLiteral(DESIGNER_PLUGIN_PATH)};
    QDesignerCustomWidgetInterface *m_plugin = nullptr;
};

void tst_DesignerPlugin::initTestCase()
{
    // With 15 twips to a pixel, the expected sizes do not depend on the screen the test runs on.
    // It is set before any button exists.
    tk::SetTwipsPerPixelOverride(15, 15);
    // The metadata can be read without loading the library, so a wrong interface identifier shows
    // up before any plugin code runs.
    QCOMPARE(m_loader.metaData().value(QLatin1String("IID")).toString(),
             QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetInterface"));
    QVERIFY2(m_loader.load(), qPrintable(m_loader.errorString()));
    m_plugin = qobject_cast<QDesignerCustomWidgetInterface *>(m_loader.instance());
    QVERIFY(m_plugin);
    // No form editor is passed to initialize, so the plugin has to manage without one and still
    // turn its flag from false to true.
    QVERIFY(!m_plugin->isInitialized());
    m_plugin->initialize(nullptr);
    QVERIFY(m_plugin->isInitialized());
}

void tst_DesignerPlugin::identity()
{
    QCOMPARE(m_plugin->name(), QStringLiteral("QuavButton_c"));
    QCOMPARE(m_plugin->includeFile(), QStringLiteral("<Fadewell/QuavButton_c.h>"));
    QVERIFY(!m_plugin->isContainer());
    QVERIFY(!m_plugin->group().isEmpty());

    // The widget box entry places a button of the size a new instance has.
    QString widgetClass;
    const QSize size = domGeometry(m_plugin->domXml(), &widgetClass);
    QCOMPARE(widgetClass, m_plugin->name());
    // 2610 x 390 twips at 15 twips a pixel is 174 x 26 pixels.
    QCOMPARE(size, QSize(2610 / 15, 390 / 15));
    const auto button = create();
    QCOMPARE(button->size(), size);
    // Exactly the class a form names, so Designer saves and reopens it as such.
    QCOMPARE(QByteArray(button->metaObject()->className()), QByteArray("QuavButton_c"));
}

void tst_DesignerPlugin::toolboxPicture()
{
    const QImage expected(QStringLiteral(TOOLBOX_BITMAP));
    QCOMPARE(expected.size(), QSize(16, 15));
    const QIcon icon = m_plugin->icon();
    QVERIFY(!icon.isNull());
    QVERIFY(icon.availableSizes().contains(QSize(16, 15)));
    // Both sides are brought to RGB32 first, because QImage compares unequal when the formats
    // differ, even if the picture is the same.
    QCOMPARE(icon.pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_RGB32),
             expected.convertToFormat(QImage::Format_RGB32));
}

void tst_DesignerPlugin::presets_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    const char *names[] = {"Flat",      "Autumn",   "Spring",   "Summer", "Winter",    "Purple",
                           "Pink",      "Blue",     "Yellow",   "Brown",  "GrayOrang", "NeonBlue",
                           "NeonGreen", "HardGray", "SoftGray", "Custom"};
    // The position in names is the expected enum value, so Flat is 0 and Custom is 15. Reordering
    // the array changes what is tested.
    for (int value = 0; value < 16; ++value)
        QTest::newRow(names[value]) << value << QString::fromLatin1(names[value]);
}

void tst_DesignerPlugin::presets()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    const auto button = create();
    const QMetaObject *mo = button->metaObject();
    const QMetaProperty appearance = mo->property(mo->indexOfProperty("Appearance"));
    // A missing property has index -1 and yields an invalid QMetaProperty, which fails here before
    // the enumerator is used.
    QVERIFY(appearance.isEnumType());
    const QMetaEnum presets = appearance.enumerator();
    // The count catches extra keys, which the per-row lookups by name and by value would not
    // notice.
    QCOMPARE(presets.keyCount(), 16);
    QCOMPARE(presets.keyToValue(qPrintable(name)), value);
    QCOMPARE(QString::fromLatin1(presets.valueToKey(value)), name);

    // Choosing the preset in the property editor sets the control's Appearance.
    QVERIFY(appearance.write(button.get(), value));
    QCOMPARE(appearance.read(button.get()).toInt(), value);
}

void tst_DesignerPlugin::newButton_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("Appearance") << QByteArray("Appearance") << QVariant(8); // Yellow
    QTest::newRow("Caption") << QByteArray("Caption") << QVariant(QStringLiteral("Quav"));
    QTest::newRow("ForeColor") << QByteArray("ForeColor") << QVariant(rgb(0x206000));
    QTest::newRow("Enabled") << QByteArray("Enabled") << QVariant(true);
    QTest::newRow("BackColorTop") << QByteArray("BackColorTop") << QVariant(rgb(0xE5E5E5));
    QTest::newRow("BackColorBottom") << QByteArray("BackColorBottom") << QVariant(rgb(0x808080));
    QTest::newRow("BorderColorTop") << QByteArray("BorderColorTop") << QVariant(rgb(0xF5F5F5));
    QTest::newRow("BorderColorBottom")
        << QByteArray("BorderColorBottom") << QVariant(rgb(0x505050));
    QTest::newRow("ButtonIcon") << QByteArray("ButtonIcon") << QVariant(QPixmap());
}

void tst_DesignerPlugin::newButton()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    const auto button = create();
    const QVariant actual = button->property(property.constData());
    // A property the class does not have comes back as an invalid variant, so a misspelt name
    // fails here and not in a comparison.
    QVERIFY(actual.isValid());
    // The type of the expected value picks the comparison: an enum property is compared as an int,
    // and pixmaps, which have no equality operator, only by whether they are null.
    if (expected.metaType() == QMetaType::fromType<int>())
        QCOMPARE(actual.toInt(), expected.toInt());
    else if (expected.metaType() == QMetaType::fromType<QPixmap>())
        QCOMPARE(actual.value<QPixmap>().isNull(), expected.value<QPixmap>().isNull());
    else
        QCOMPARE(actual, expected);
}

void tst_DesignerPlugin::newButtonTakesTheFormsFont()
{
    // The host's ambient font of a button on a form is the form's font.
    QWidget form;
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPointSizeF(13.5);
    font.setItalic(true);
    form.setFont(font);
    // The form's font is set before this call, so the button can pick it up while it is created.
    // The form owns the button.
    QWidget *button = m_plugin->createWidget(&form);
    const QFont taken = button->property("Font").value<QFont>();
    QCOMPARE(taken.family(), font.family());
    QCOMPARE(taken.pointSizeF(), font.pointSizeF());
    QCOMPARE(taken.italic(), true);
}

void tst_DesignerPlugin::editsRunTheControlsSets()
{
    const auto button = create();
    // A preset chosen after a caption colour replaces it with the preset's.
    QVERIFY(button->setProperty("ForeColor", QColor(Qt::red)));
    // setProperty returns true only for a declared property; an unknown name would become a
    // dynamic property and return false. That makes each QVERIFY here a check that the property
    // exists.
    QVERIFY(button->setProperty("Appearance", 3)); // Summer
    // 0x40A0F0 is red 0xF0, green 0xA0, blue 0x40, which cannot be confused with the pure red set
    // before.
    QCOMPARE(button->property("ForeColor").value<QColor>(), rgb(0x40A0F0));

    QVERIFY(button->setProperty("BackColorTop", QColor(0x12, 0x34, 0x56)));
    QCOMPARE(button->property("BackColorTop").value<QColor>(), QColor(0x12, 0x34, 0x56));

    QPixmap icon(16, 16);
    icon.fill(Qt::green);
    QVERIFY(button->setProperty("ButtonIcon", icon));
    const QPixmap shown = button->property("ButtonIcon").value<QPixmap>();
    QCOMPARE(shown.size(), icon.size());
    QCOMPARE(shown.toImage().pixelColor(8, 8), QColor(Qt::green));
    // A null pixmap takes the icon away again, and reading the property must then give a null
    // pixmap too.
    QVERIFY(button->setProperty("ButtonIcon", QPixmap()));
    QVERIFY(button->property("ButtonIcon").value<QPixmap>().isNull());
}

void tst_DesignerPlugin::designerResizeBecomesTheExtent()
{
    QWidget form;
    form.resize(500, 200);
    QWidget *button = m_plugin->createWidget(&form);
    auto *control = qobject_cast<tk::UserControl *>(button);
    QVERIFY(control);

    // A form being loaded sizes its widgets before they are shown.
    button->setGeometry(30, 40, 300, 40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Qt holds back the resize event of a hidden widget until it is shown, so the extent is read
    // after exposure: 300 x 40 pixels become 4500 x 600 twips.
    QCOMPARE(control->Width(), 300 * 15);
    QCOMPARE(control->Height(), 40 * 15);

    // Dragging a handle of the shown button.
    button->resize(120, 30);
    // The button is visible now, so its resize event arrives inside resize() and no waiting is
    // needed: 1800 x 450 twips.
    QCOMPARE(control->Width(), 120 * 15);
    QCOMPARE(control->Height(), 30 * 15);
    QCOMPARE(button->geometry(), QRect(30, 40, 120, 30));
}

void tst_DesignerPlugin::placedButtonIsBeingDesigned()
{
    // A form in Designer is not running: moves over a button never start its
    // hover timer, so no MouseOut comes while it is designed.
    const auto button = create();
    auto *control = qobject_cast<tk::UserControl *>(button.get());
    QVERIFY(control && control->site());
    QCOMPARE(control->Ambient(QStringLiteral("UserMode")).toBool(), false);
    QWidget *panel = nullptr;
    // Geometry is relative to the parent, so the point (60, 10), inside the 174 x 26 button, is
    // meaningful only for direct children. The parent check leaves deeper descendants out.
    for (QWidget *child : button->findChildren<QWidget *>())
        if (child->geometry().contains(QPoint(60, 10)) && child->parentWidget() == button.get())
            panel = child;
    QVERIFY(panel);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so a timer started by the move would already be active
    // below.
    QCoreApplication::sendEvent(panel, &move);
    const auto timers = button->findChildren<QTimer *>();
    // Without this check the loop would pass trivially on a button that has no timers at all.
    QVERIFY(!timers.isEmpty());
    for (const QTimer *timer : timers)
        QVERIFY(!timer->isActive());
}

QTEST_MAIN(tst_DesignerPlugin)
#include "tst_designer_plugin.moc"
