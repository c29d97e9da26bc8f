#include "QuavButtonDesignerPlugin.h"

#include "QuavButtonIds.h"
#include "QuavButton_c.h"
#include "usercontrol.h"

#include <QIcon>
#include <QPixmap>

QuavButtonDesignerPlugin::QuavButtonDesignerPlugin(QObject *parent) : QObject(parent) {}

QString QuavButtonDesignerPlugin::name() const
{
    // Must be the class name that forms use, since Designer matches widgets to plugins by it;
    // domXml inserts the same text.
    return QString::fromLatin1(fadewell::kClassName);
}

QString QuavButtonDesignerPlugin::group() const
{
    return QStringLiteral("Fadewell");
}

QString QuavButtonDesignerPlugin::toolTip() const
{
    return QStringLiteral("Gradient push button with sixteen colour presets");
}

QString QuavButtonDesignerPlugin::whatsThis() const
{
    return QStringLiteral("A push button whose face is a vertical gradient with a raised edge, "
                          "an icon panel on the left and a caption on the right.");
}

QString QuavButtonDesignerPlugin::includeFile() const
{
    // A global include of the installed header's own folder, so the code uic
    // writes finds it where a host's include path has the include folder.
    return QStringLiteral("<Fadewell/QuavButton_c.h>");
}

QIcon QuavButtonDesignerPlugin::icon() const
{
    // The bitmap comes from the Qt resources. If the path finds no image, the pixmap is null and
    // the icon empty.
    return QIcon(
        QPixmap(QStringLiteral(":/fadewell-designer/%1.bmp").arg(fadewell::kToolboxBitmapId)));
}

bool QuavButtonDesignerPlugin::isContainer() const
{
    // With false, Designer does not let other widgets be dropped into the button.
    return false;
}

QWidget *QuavButtonDesignerPlugin::createWidget(QWidget *parent)
{
    // The class a form names, so Designer saves and reopens exactly it; the
    // form being designed is not running.
    auto *button = new QuavButton_c(parent);
    button->site()->AmbientUserMode = false;
    return button;
}

bool QuavButtonDesignerPlugin::isInitialized() const
{
    return m_initialized;
}

void QuavButtonDesignerPlugin::initialize(QDesignerFormEditorInterface *core)
{
    Q_UNUSED(core);
    m_initialized = true;
}

QString QuavButtonDesignerPlugin::domXml() const
{
    // A temporary button is built just to ask for its size hint and is destroyed at the end of
    // this statement, so the initial geometry follows the control's own hint.
    const QSize size = QuavButton_c(QuavButton_c::Hosted{}).sizeHint();
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"%1\" name=\"quavButton\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect><x>0</x><y>0</y><width>%2</width><height>%3</height></rect>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n")
        .arg(name())
        .arg(size.width())
        .arg(size.height());
}
