// A form with QuavButton_c made the way a developer makes it, from Designer to
// a program of their own: Designer's form editor (its own library, without its
// window) with the Designer plugin of an installed tree places a button, sets
// its properties, saves the form and reopens it; uic turns the saved form into
// code; a host project built with CMake against the installed tree through
// find_package(Fadewell) shows the form, and its button has Designer's pixels.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QExtensionManager>
#include <QtDesigner/dynamicpropertysheet.h>
#include <QtDesigner/private/formwindowbase_p.h>
#include <QtDesigner/private/qdesigner_dnditem_p.h>
#include <QtDesigner/private/qdesigner_utils_p.h>
#include <QtDesigner/private/ui4_p.h>
#include <QtDesigner/private/widgetfactory_p.h>
#include <QtDesigner/propertysheet.h>
#include <QtTest>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

namespace {

using Properties = QList<QPair<QByteArray, QVariant>>;

// What Designer's own widget box hands a form when a button is dragged from
// it: the plugin's widget box entry, dropped at a point of the form.
class WidgetBoxItem : public qdesigner_internal::QDesignerDnDItem
{
public:
    // Reads the plugin's XML into a DomUI and rebuilds it in the shape of a drag: the entry's
    // widget becomes the single child of a plain QWidget. That tree, the decoration and the global
    // drop point then go to init(), and the drop itself is made later by placeSaveReopen().
    WidgetBoxItem(const QString &domXml, QWidget *decoration, QPoint globalPos)
        : QDesignerDnDItem(CopyDrop)
    {
        QXmlStreamReader reader(domXml);
        auto *ui = new DomUI;
        while (!reader.atEnd()) {
            // DomUI::read() expects a reader that already stands on the ui start element, so the
            // loop steps up to it. read() consumes the element to its end, and nothing after it is
            // wanted.
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("ui")) {
                ui->read(reader);
                break;
            }
        }
        // Dropped widgets come as the children of a top level that stands
        // for the drag.
        auto *topLevel = new DomWidget;
        topLevel->setAttributeClass(QStringLiteral("QWidget"));
        // The widget is taken out of ui, not just looked up, so it has one owner at a time:
        // topLevel holds it before topLevel itself takes its place in ui.
        topLevel->setElementWidget({ui->takeElementWidget()});
        ui->setElementWidget(topLevel);
        init(ui, nullptr, decoration, globalPos);
    }
};

struct Message
{
    QtMsgType type;
    QString text;
};
// Filled by collect() from initTestCase() on. placeSaveReopen() clears it just before it reopens a
// form, so what it then reads belongs to the reopening alone.
QList<Message> g_messages;
// The handler that collect() took the place of. It stays null until initTestCase() installs
// collect(), which is what cleanupTestCase() tests for.
QtMessageHandler g_previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_messages.append({type, text});
    // Passed on after recording, so messages still reach the handler that was there before and
    // show up in the test's log.
    g_previousHandler(type, context, text);
}

// Everything above debug and info counts, so critical messages are included along with warnings.
// With none found the result is an empty string, which the caller compares with QString() so that
// a failure prints the texts themselves.
QString warningsIn(const QList<Message> &messages)
{
    QStringList found;
    for (const Message &m : messages)
        if (m.type != QtDebugMsg && m.type != QtInfoMsg)
            found.append(m.text);
    return found.join(QLatin1Char('\n'));
}

// A command's output, or a failure with it.
bool run(const QString &program, const QStringList &args, const QString &workDir,
         QByteArray *output)
{
    QProcess p;
    // Error output is merged in, so a failed cmake or uic run explains itself in the text the
    // caller prints.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    // -1 waits without a time limit, since configuring and building a project may take longer than
    // the default wait of QProcess.
    if (!p.waitForStarted(-1) || !p.waitForFinished(-1)) {
        *output = p.errorString().toUtf8();
        return false;
    }
    *output = p.readAll();
    // Both checks are needed: a crashed process has no meaningful exit code, and one that ended
    // normally may still report an error. The output is already stored, so the caller can show it
    // either way.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The files of this process that a path fragment names, from its mappings.
QStringList mappedFiles(const QString &fragment)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // The empty list makes the callers fail, not pass, because they require exactly one file.
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    const QStringList lines = QString::fromUtf8(maps.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The path is the last field of a mapping line and the first to hold a slash. Lines
        // without one, such as the heap or anonymous memory, name no file.
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString file = line.mid(slash);
        // A library is usually mapped in several segments, each with its own line, so repeats are
        // dropped. The callers count files, not mappings.
        if (file.contains(fragment) && !files.contains(file))
            files.append(file);
    }
    return files;
}

// An empty 400 by 200 form. The single arg() call fills both %1 places, so the form's class and
// its top widget's object name agree; uic derives Ui::DownloadForm from "DownloadForm" this way.
QString formXml(const QString &className)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<ui version=\"4.0\">\n"
                          " <class>%1</class>\n"
                          " <widget class=\"QWidget\" name=\"%1\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect><x>0</x><y>0</y><width>400</width><height>200</height></rect>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n")
        .arg(className);
}

// The saved value of a property of the form's button, as Designer wrote it:
// the element name and text of its value ("enum" "QuavButton_c::NeonBlue").
QPair<QString, QString> savedValue(const QString &xml, const QString &property)
{
    QXmlStreamReader reader(xml);
    bool inButton = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Decided anew at each widget element, so properties of the form's own QWidget, such as
        // its geometry, are not mistaken for the button's.
        if (reader.name() == QLatin1String("widget"))
            inButton =
                reader.attributes().value(QLatin1String("class")) == QLatin1String("QuavButton_c");
        if (inButton && reader.name() == QLatin1String("property") &&
            reader.attributes().value(QLatin1String("name")) == property) {
            // Skips the whitespace between the property element and its value; the first start
            // element inside is the value, and its name tells the type.
            while (reader.readNext() != QXmlStreamReader::StartElement && !reader.atEnd()) {
            }
            const QString element = reader.name().toString();
            QString text;
            // A compound value (colour, font) as its parts, "red=1 green=2".
            QStringList parts;
            // For a colour value with the children red 255, green 0 and blue 0, each child adds
            // one part and readElementText() consumes it up to its end tag. The end tag that
            // matches element is then the value's own, and the result is "color" with "red=255
            // green=0 blue=0". A plain value has no children and yields its text.
            while (!reader.atEnd()) {
                const auto token = reader.readNext();
                if (token == QXmlStreamReader::StartElement)
                    parts.append(reader.name().toString() + QLatin1Char('=') +
                                 reader.readElementText());
                else if (token == QXmlStreamReader::Characters && !reader.isWhitespace())
                    text += reader.text();
                else if (token == QXmlStreamReader::EndElement && reader.name() == element)
                    break;
            }
            return {element, parts.isEmpty() ? text : parts.join(QLatin1Char(' '))};
        }
    }
    // A property that was not saved gives two empty strings. The caller joins them to ":", which
    // matches none of the expected values.
    return {};
}

} // namespace

// The tests form a chain, and Qt Test runs them in the order they are declared. placeSaveReopen()
// writes the .ui files and records Designer's pixels, the uic test reads those files, the host
// build turns them into a program and runs it, and the last test compares the pictures. Reordering
// the slots, or running a later one alone, leaves it without its input.
class tst_DesignerForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void placeSaveReopen_data();
    void placeSaveReopen();
    void uicWritesThePublicClass_data();
    void uicWritesThePublicClass();
    void hostBuiltAgainstTheInstalledTree();
    void hostShowsDesignersButton_data();
    void hostShowsDesignersButton();

private:
    void rows();
    QDesignerFormWindowInterface *newForm(const QString &className);
    // A property value as Designer's property editor hands it over.
    QVariant designerValue(const QByteArray &name, const QVariant &value) const;
    QWidget *buttonOf(QDesignerFormWindowInterface *form) const;

    // Holds everything the test writes itself: the installed tree, the forms with the host's
    // sources, the host's build folder and its pictures. It is removed along with the test object.
    QTemporaryDir m_dir;
    QString m_prefix;
    // Doubles as the host project's source folder, so the .ui files and the icon they name lie
    // beside main.cpp and CMakeLists.txt.
    QString m_forms;
    QString m_icon;
    QDesignerFormEditorInterface *m_core = nullptr;
    // Found among the plugin instances of m_core and only borrowed from there. It supplies the
    // widget box XML and a sample button for the drag.
    QDesignerCustomWidgetInterface *m_plugin = nullptr;
    // The button of each form as Designer painted it.
    QHash<QString, QImage> m_designerPixels;
    // Empty until the host has been built and found to use the installed library;
    // hostShowsDesignersButton() checks this before it looks for pictures.
    QString m_hostShots;
};

void tst_DesignerForm::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Designer's settings go to a place of the test's own.
    QStandardPaths::setTestModeEnabled(true);
    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    m_forms = m_dir.filePath(QStringLiteral("host"));
    QVERIFY(QDir().mkpath(m_forms));
    // An icon file beside the forms, as a developer picks one in Designer.
    QImage icon(16, 14, QImage::Format_RGB32);
    // Red runs from 0 to 240 across the 16 columns and blue from 0 to 234 down the 14 rows, so no
    // two pixels are alike and a shifted, flipped or cropped icon differs from the file.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            icon.setPixel(x, y, qRgb(16 * x, 200, 18 * y));
    m_icon = m_forms + QStringLiteral("/icon.png");
    QVERIFY(icon.save(m_icon));
    QByteArray out;
    // Installs the build into the temporary prefix, so that the plugin, the library and the CMake
    // package are used from where an installation puts them.
    QVERIFY2(run(QStringLiteral(CMAKE_COMMAND),
                 {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                  QStringLiteral("--prefix"), m_prefix},
                 m_dir.path(), &out),
             out.constData());

    // Designer looks for plugins in designer/ under each library path: the
    // installed tree's plugin folder and Qt's own, not the test's folder,
    // which holds the build's plugin.
    const QString plugins = QDir::cleanPath(m_prefix + QStringLiteral("/" DESIGNER_DIR "/.."));
    // This has to come before the form editor is created and its plugins are initialised, as the
    // search for plugins goes by these paths. The list is replaced, not extended, which is what
    // keeps the test's own folder out.
    QCoreApplication::setLibraryPaths({plugins, QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    // Installed before Designer starts, so its messages are recorded from the beginning. The call
    // returns the former handler, which collect() needs for passing messages on.
    g_previousHandler = qInstallMessageHandler(collect);
    QDesignerComponents::initializeResources();
    m_core = QDesignerComponents::createFormEditor(this);
    QVERIFY(m_core);
    QDesignerComponents::initializePlugins(m_core);
    // What Designer's own window sets up before it opens a form.
    m_core->setIntegration(new QDesignerIntegration(m_core, m_core));
    for (QObject *instance : m_core->pluginInstances()) {
        // The cast gives null for plugin instances that are not custom widgets, hence the check
        // before name() is called.
        auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(instance);
        if (plugin && plugin->name() == QLatin1String("QuavButton_c"))
            m_plugin = plugin;
    }
    QVERIFY2(m_plugin, "Designer did not load the plugin of QuavButton_c");
    const QStringList served = mappedFiles(QStringLiteral("libfadewell_designer"));
    // Exactly one mapped file means that the plugin is loaded and that no second copy, such as the
    // build's, is loaded beside it. The next check ties that one copy to the prefix.
    QVERIFY2(served.size() == 1, qPrintable(served.join(QLatin1Char(' '))));
    QVERIFY2(served.front().startsWith(m_prefix), qPrintable(served.front()));
    // The plugin places the class of the installed library.
    const QStringList library = mappedFiles(QStringLiteral("libFadewell.so"));
    QCOMPARE(library.size(), 1);
    QVERIFY2(library.front().startsWith(m_prefix), qPrintable(library.front()));
}

void tst_DesignerForm::cleanupTestCase()
{
    if (g_previousHandler)
        qInstallMessageHandler(g_previousHandler);
}

// The rows are shared by three tests, so each form is followed from Designer through uic to the
// host. "form" names the class, the .ui file and the picture; "properties" are set in the order
// listed; "saved" holds entries of the kind property=element:text, in the terms of savedValue().
void tst_DesignerForm::rows()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<Properties>("properties");
    QTest::addColumn<QStringList>("saved");
    const auto rgb = [](int r, int g, int b) { return QVariant(QColor(r, g, b)); };
    // Appearance is set as the number 11 but has to be saved under its key,
    // QuavButton_c::NeonBlue, because uic copies that key into the code it writes.
    QTest::newRow("preset and caption")
        << "DownloadForm" << Properties{{"Appearance", 11}, {"Caption", QStringLiteral("Download")}}
        << QStringList{"Appearance=enum:QuavButton_c::NeonBlue", "Caption=string:Download"};
    // The ampersand marks the access key and is also special in XML, so this caption has to
    // survive escaping on saving and unescaping on loading.
    QTest::newRow("access key") << "ExitForm"
                                << Properties{{"Appearance", 4},
                                              {"Caption", QStringLiteral("&Exit")}}
                                << QStringList{"Appearance=enum:QuavButton_c::Winter",
                                               "Caption=string:&Exit"};
    // A colour chosen after the preset survives: the form sets it after.
    QTest::newRow("caption colour after the preset")
        << "ColourForm"
        << Properties{{"Appearance", 2},
                      {"ForeColor", rgb(255, 0, 0)},
                      {"Caption", QStringLiteral("Log")}}
        << QStringList{"Appearance=enum:QuavButton_c::Spring",
                       "ForeColor=color:red=255 green=0 blue=0"};
    // The saved text is decimal: 0x20, 0x80 and 0xF0 are expected as 32, 128 and 240. The other
    // three colours are not listed as saved text, but are compared on the reopened button.
    QTest::newRow("custom colours") << "CustomForm"
                                    << Properties{{"Appearance", 15},
                                                  {"BackColorTop", rgb(0x20, 0x80, 0xF0)},
                                                  {"BackColorBottom", rgb(0x10, 0x20, 0x40)},
                                                  {"BorderColorTop", rgb(0xF0, 0xF0, 0x40)},
                                                  {"BorderColorBottom", rgb(0x40, 0x10, 0x10)},
                                                  {"Caption", QStringLiteral("Custom")}}
                                    << QStringList{"Appearance=enum:QuavButton_c::Custom",
                                                   "BackColorTop=color:red=32 green=128 blue=240"};
    // The icon is a file the form names; "ButtonIcon" takes its path here.
    QTest::newRow("icon") << "IconForm"
                          << Properties{{"Appearance", 7},
                                        {"ButtonIcon", QStringLiteral("icon.png")},
                                        {"Caption", QStringLiteral("About")}}
                          << QStringList{"Appearance=enum:QuavButton_c::Blue"};
    // The font and the geometry are left out of the saved list; placeSaveReopen() compares them on
    // the reopened button instead.
    QTest::newRow("font, size and disabled")
        << "FontForm"
        << Properties{{"Appearance", 13},
                      {"Caption", QStringLiteral("Destination")},
                      {"Font", QVariant(QFont(QStringLiteral("DejaVu Serif"), 12, QFont::Bold))},
                      {"Enabled", false},
                      {"geometry", QRect(20, 30, 240, 40)}}
        << QStringList{"Appearance=enum:QuavButton_c::HardGray", "Enabled=bool:false"};
}

// Gives null when Designer rejects the XML. On success the form is the active one, and the caller
// has to remove it from the window manager and delete it.
QDesignerFormWindowInterface *tst_DesignerForm::newForm(const QString &className)
{
    QDesignerFormWindowInterface *form = m_core->formWindowManager()->createFormWindow();
    if (!form->setContents(formXml(className)))
        return nullptr;
    m_core->formWindowManager()->setActiveFormWindow(form);
    return form;
}

QVariant tst_DesignerForm::designerValue(const QByteArray &name, const QVariant &value) const
{
    if (name != "ButtonIcon")
        return value;
    // Pixmaps are files (or resources) to Designer, kept by their path.
    return QVariant::fromValue(qdesigner_internal::PropertySheetPixmapValue(
        m_forms + QLatin1Char('/') + value.toString()));
}

// The class is tested by name through the meta-object, so this file needs no header of the button.
// isManaged() leaves out widgets that lie in the container without being part of the edited form.
// Null means that the form has no such button.
QWidget *tst_DesignerForm::buttonOf(QDesignerFormWindowInterface *form) const
{
    const QList<QWidget *> widgets = form->mainContainer()->findChildren<QWidget *>();
    for (QWidget *w : widgets)
        if (w->inherits("QuavButton_c") && form->isManaged(w))
            return w;
    return nullptr;
}

void tst_DesignerForm::placeSaveReopen_data()
{
    rows();
}

void tst_DesignerForm::placeSaveReopen()
{
    QFETCH(QString, form);
    QFETCH(Properties, properties);
    QFETCH(QStringList, saved);

    // Placed from the widget box, then edited in the property editor.
    QDesignerFormWindowInterface *made = newForm(form);
    QVERIFY(made);
    QWidget decoration;
    // The sample button is a child of the decoration and goes with it; it is there to give the
    // decoration the size of a new button.
    decoration.resize(m_plugin->createWidget(&decoration)->size());
    // dropWidgets() belongs to Designer's internal form window class, not to the public interface,
    // so the cast has to succeed before a drop can be made.
    auto *base = qobject_cast<qdesigner_internal::FormWindowBase *>(made);
    QVERIFY(base);
    // Declared after the decoration it refers to, so it is destroyed first. The drop point is the
    // same global position that is handed to dropWidgets().
    WidgetBoxItem item(m_plugin->domXml(), &decoration,
                       made->mainContainer()->mapToGlobal(QPoint(10, 10)));
    QVERIFY(base->dropWidgets({static_cast<QDesignerDnDItemInterface *>(&item)},
                              made->mainContainer(),
                              made->mainContainer()->mapToGlobal(QPoint(10, 10))));
    QWidget *button = buttonOf(made);
    QVERIFY(button);
    // Set through the form's cursor and not on the button directly, so that Designer knows the
    // properties as changed and writes them into the form.
    for (const auto &[name, value] : properties)
        made->cursor()->setWidgetProperty(button, QString::fromLatin1(name),
                                          designerValue(name, value));

    const QString xml = made->contents();
    // The form names the public class and records its header.
    QXmlStreamReader reader(xml);
    QStringList classes;
    QString header;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("widget"))
            classes.append(reader.attributes().value(QLatin1String("class")).toString());
        if (reader.name() == QLatin1String("customwidget")) {
            QString cls;
            // Reads to the end of this customwidget element. The class is expected before the
            // header, since its name is put in front when the header is read, giving
            // "QuavButton_c:Fadewell/QuavButton_c.h".
            while (!(reader.readNext() == QXmlStreamReader::EndElement &&
                     reader.name() == QLatin1String("customwidget"))) {
                if (reader.isStartElement() && reader.name() == QLatin1String("class"))
                    cls = reader.readElementText();
                else if (reader.isStartElement() && reader.name() == QLatin1String("header"))
                    header = cls + QLatin1Char(':') + reader.readElementText();
            }
        }
    }
    // atEnd() is also true after a parse error, so without this check a broken form could look
    // like one that was read in full.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    // Exactly the form and the button, in document order: a widget the button might use inside
    // itself must not be saved as part of the form.
    QCOMPARE(classes, (QStringList{QStringLiteral("QWidget"), QStringLiteral("QuavButton_c")}));
    QCOMPARE(header, QStringLiteral("QuavButton_c:Fadewell/QuavButton_c.h"));
    // Split at the first equals sign only, as colours contain more of them:
    // "ForeColor=color:red=255 green=0 blue=0" gives the name "ForeColor" and the expected value
    // "color:red=255 green=0 blue=0".
    for (const QString &expected : saved) {
        const QString name = expected.section(QLatin1Char('='), 0, 0);
        const auto [element, text] = savedValue(xml, name);
        QCOMPARE(element + QLatin1Char(':') + text, expected.section(QLatin1Char('='), 1));
    }
    // "DownloadForm" is written to downloadform.ui. The uic test and the host project build the
    // same lower-case name, so the three must change together.
    QFile file(m_forms + QLatin1Char('/') + form.toLower() + QStringLiteral(".ui"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();

    // Reopened: no complaint, the same class, every property as set, nothing
    // turned into a dynamic property, and saved again it is the same form.
    g_messages.clear();
    QDesignerFormWindowInterface *reopened = newForm(form);
    QVERIFY(reopened);
    // newForm() has loaded the empty form under the same name; the saved XML now replaces it, as
    // when a file is opened.
    QVERIFY(reopened->setContents(xml));
    QCOMPARE(warningsIn(g_messages), QString());
    QWidget *again = buttonOf(reopened);
    QVERIFY(again);
    QCOMPARE(QByteArray(again->metaObject()->className()), QByteArray("QuavButton_c"));
    // The name the object inspector shows.
    QCOMPARE(qdesigner_internal::WidgetFactory::classNameOf(m_core, again),
             QStringLiteral("QuavButton_c"));
    auto *dynamic =
        qt_extension<QDesignerDynamicPropertySheetExtension *>(m_core->extensionManager(), again);
    auto *sheet =
        qt_extension<QDesignerPropertySheetExtension *>(m_core->extensionManager(), again);
    QVERIFY(dynamic && sheet);
    // The same members in their automation types are for late binding, not
    // for the property editor.
    for (int i = 0; i < sheet->count(); ++i)
        if (sheet->propertyName(i).startsWith(QLatin1String("ole")))
            QVERIFY2(!sheet->isVisible(i), qPrintable(sheet->propertyName(i)));
    // Makes sure that the loop above had something to check: the property exists in the sheet and
    // is merely hidden.
    QVERIFY(sheet->indexOf(QStringLiteral("oleForeColor")) >= 0);
    for (const auto &[name, value] : properties) {
        const int index = sheet->indexOf(QString::fromLatin1(name));
        // A property in the form that the class does not have would come back as a dynamic one.
        // The index is tested first, so that isDynamicProperty() is not asked about -1.
        QVERIFY2(index >= 0 && !dynamic->isDynamicProperty(index), name.constData());
        // Read from the button itself and not from the property sheet, so it shows what has
        // reached the widget.
        const QVariant shown = again->property(name.constData());
        // The rows give Appearance as an int while the button may return its enum type, so both
        // are compared as numbers.
        if (value.metaType() == QMetaType::fromType<int>())
            QCOMPARE(shown.toInt(), value.toInt());
        else if (value.metaType() == QMetaType::fromType<QFont>()) {
            QCOMPARE(shown.value<QFont>().family(), value.value<QFont>().family());
            QCOMPARE(shown.value<QFont>().pointSize(), value.value<QFont>().pointSize());
            QCOMPARE(shown.value<QFont>().bold(), value.value<QFont>().bold());
        } else if (name == "ButtonIcon") {
            // Both sides are brought to one pixel format first, because the pixmap and the loaded
            // file may store the same colours differently.
            QCOMPARE(shown.value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32),
                     QImage(m_icon).convertToFormat(QImage::Format_RGB32));
        } else if (name == "geometry")
            QCOMPARE(shown.toRect().size(), value.toRect().size());
        else
            QCOMPARE(shown, value);
    }
    // Saving once more must give the same text to the letter, which also covers properties that
    // the row does not set.
    QCOMPARE(reopened->contents(), xml);

    // What Designer shows of it, for the host to match.
    m_designerPixels.insert(form, again->grab().toImage());
    m_core->formWindowManager()->removeFormWindow(made);
    m_core->formWindowManager()->removeFormWindow(reopened);
    delete made;
    delete reopened;
}

void tst_DesignerForm::uicWritesThePublicClass_data()
{
    rows();
}

void tst_DesignerForm::uicWritesThePublicClass()
{
    QFETCH(QString, form);
    const QString ui = m_forms + QLatin1Char('/') + form.toLower() + QStringLiteral(".ui");
    // Written by placeSaveReopen(); a row that failed there before saving fails here as well.
    QVERIFY(QFile::exists(ui));
    QByteArray code;
    // Without an output option uic prints the header to standard output, which run() captures.
    QVERIFY2(run(QStringLiteral(UIC), {ui}, m_forms, &code), code.constData());
    // The include comes from the header recorded in the form's customwidget entry. Together with
    // the next two checks it shows that a program needs the public class and nothing of
    // Designer's.
    QVERIFY2(code.contains("#include <Fadewell/QuavButton_c.h>"), code.constData());
    QVERIFY2(code.contains("new QuavButton_c("), code.constData());
    QVERIFY2(!code.contains("QDesigner"), code.constData());
    QVERIFY2(code.contains("setAppearance(QuavButton_c::"), code.constData());
}

void tst_DesignerForm::hostBuiltAgainstTheInstalledTree()
{
    // One program shows each form and saves its button's pixels.
    QStringList forms = m_designerPixels.keys();
    // The keys of a QHash come in no fixed order; sorting keeps the generated sources the same
    // from run to run.
    forms.sort();
    QVERIFY(!forms.isEmpty());
    QString includes;
    QString shots;
    // "DownloadForm" adds an include of ui_downloadform.h and a call shot<Ui::DownloadForm>(dir,
    // "DownloadForm"). In the generated line, |= evaluates its right side in any case, so one
    // failed form does not keep the others from being drawn.
    for (const QString &form : forms) {
        includes += QStringLiteral("#include \"ui_%1.h\"\n").arg(form.toLower());
        shots += QStringLiteral("    failed |= !shot<Ui::%1>(dir, \"%1\");\n").arg(form);
    }
    // The program takes the picture folder as its first argument and returns 1 if a button was not
    // found or not saved. arg(includes, shots) fills both places in one step, so text inserted for
    // %1 is not searched again for %2.
    const QString main =
        QStringLiteral("#include <QApplication>\n"
                       "#include <QDir>\n"
                       "#include <QPixmap>\n"
                       "#include <Fadewell/QuavButton_c.h>\n"
                       "%1"
                       "template <typename Ui> bool shot(const QDir &dir, const char *name)\n"
                       "{\n"
                       "    QWidget form;\n"
                       "    Ui ui;\n"
                       "    ui.setupUi(&form);\n"
                       "    form.show();\n"
                       "    QCoreApplication::processEvents();\n"
                       "    auto *button = form.findChild<QuavButton_c *>();\n"
                       "    return button && "
                       "button->grab().save(dir.filePath(QString::fromLatin1(name) + \".png\"));\n"
                       "}\n"
                       "int main(int argc, char **argv)\n"
                       "{\n"
                       "    QApplication app(argc, argv);\n"
                       "    const QDir dir(QString::fromLocal8Bit(argv[1]));\n"
                       "    bool failed = false;\n"
                       "%2"
                       "    return failed ? 1 : 0;\n"
                       "}\n")
            .arg(includes, shots);
    // AUTOUIC runs uic on the listed .ui files during the build and so provides the ui_ headers
    // that main.cpp includes. The %1 is filled in further down, once the file names are joined.
    const QString cmake =
        QStringLiteral("cmake_minimum_required(VERSION 3.16)\n"
                       "project(host LANGUAGES CXX)\n"
                       "find_package(Qt6 REQUIRED COMPONENTS Widgets)\n"
                       "set(CMAKE_AUTOUIC ON)\n"
                       "find_package(Fadewell REQUIRED)\n"
                       "add_executable(host main.cpp %1)\n"
                       "target_link_libraries(host PRIVATE Fadewell::Fadewell)\n");
    QStringList uiFiles;
    for (const QString &form : forms)
        uiFiles.append(form.toLower() + QStringLiteral(".ui"));
    for (const auto &[name, text] :
         {QPair<QString, QString>{QStringLiteral("main.cpp"), main},
          QPair<QString, QString>{QStringLiteral("CMakeLists.txt"),
                                  cmake.arg(uiFiles.join(QLatin1Char(' ')))}}) {
        // Destroyed at the end of each pass, which closes the file, so both sources are complete
        // on disk before cmake reads them.
        QFile file(m_forms + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    const QString build = m_dir.filePath(QStringLiteral("host-build"));
    QByteArray out;
    // The prefix path leads find_package(Fadewell) to the installed tree. The build folder lies
    // outside m_forms, which keeps generated files away from the forms.
    QVERIFY2(run(QStringLiteral(CMAKE_COMMAND),
                 {QStringLiteral("-S"), m_forms, QStringLiteral("-B"), build,
                  QStringLiteral("-DCMAKE_PREFIX_PATH=") + m_prefix,
                  QStringLiteral("-DCMAKE_BUILD_TYPE=Release"),
                  // The build's compiler, and its sanitizers when the
                  // installed libraries carry them.
                  QStringLiteral("-DCMAKE_CXX_COMPILER=" HOST_CXX),
                  QStringLiteral("-DCMAKE_CXX_FLAGS=" HOST_CXX_FLAGS)},
                 m_dir.path(), &out),
             out.constData());
    QVERIFY2(
        run(QStringLiteral(CMAKE_COMMAND), {QStringLiteral("--build"), build}, m_dir.path(), &out),
        out.constData());
    const QString host = build + QStringLiteral("/host");
    // The program runs on the installed libraries.
    QVERIFY2(run(QStringLiteral("ldd"), {host}, build, &out), out.constData());
    // From a line such as "libFadewell.so.1 => /some/prefix/lib/libFadewell.so.1 (0x...)" this
    // captures the path up to the next space. For an unresolved library ldd prints "not found", so
    // the capture is "not" and the prefix check fails.
    const QRegularExpression fadewell(QStringLiteral("libFadewell\\.so\\S* => (\\S+)"));
    const auto match = fadewell.match(QString::fromLocal8Bit(out));
    QVERIFY2(match.hasMatch(), out.constData());
    QVERIFY2(match.captured(1).startsWith(m_prefix), out.constData());

    m_hostShots = m_dir.filePath(QStringLiteral("shots"));
    QVERIFY(QDir().mkpath(m_hostShots));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // run() has no way to pass an environment, so the process is set up here. The offscreen
    // platform lets the host show its forms without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(host, {m_hostShots});
    QVERIFY(p.waitForFinished(-1));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAll().constData());
}

void tst_DesignerForm::hostShowsDesignersButton_data()
{
    rows();
}

void tst_DesignerForm::hostShowsDesignersButton()
{
    QFETCH(QString, form);
    QVERIFY(!m_hostShots.isEmpty());
    // Both pictures get the same format, as QImage compares unlike formats as different and a
    // loaded PNG need not have the one that grab() gave. A null image stays null through the
    // conversion and is caught below.
    const QImage designer = m_designerPixels.value(form).convertToFormat(QImage::Format_RGB32);
    // The picture keeps the form's name as written, "DownloadForm.png", unlike the lower-case .ui
    // file.
    const QImage host = QImage(m_hostShots + QLatin1Char('/') + form + QStringLiteral(".png"))
                            .convertToFormat(QImage::Format_RGB32);
    QVERIFY(!designer.isNull());
    QVERIFY(!host.isNull());
    QCOMPARE(host.size(), designer.size());
    // Compared pixel by pixel with no tolerance. The sizes are checked first so that a layout
    // difference is reported as two sizes and not just as unequal images.
    QCOMPARE(host, designer);
}

QTEST_MAIN(tst_DesignerForm)
#include "tst_designer_form.moc"
