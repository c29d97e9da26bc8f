#pragma once

// The Qt Designer plugin of the gradient button: offers QuavButton_c in
// Designer's widget box with its toolbox picture, and creates each newly
// placed button with the properties a new instance has.

#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

class QuavButtonDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    explicit QuavButtonDesignerPlugin(QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(QuavButtonDesignerPlugin)

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    // The toolbox picture, 16 x 15 pixels.
    QIcon icon() const override;
    bool isContainer() const override;
    // A button after Initialize and InitProperties, at the size of a new instance.
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;
    // The widget box entry: the class and the geometry of a new instance.
    QString domXml() const override;

private:
    bool m_initialized = false;
};
