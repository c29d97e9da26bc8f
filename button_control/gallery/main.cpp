// The gallery: one QuavButton_c per colour preset, plus a pressed, a disabled
// and an icon example, hosted the way any host does it: through the toolkit,
// by programmatic identifier, from the Fadewell library beside the
// executable. Nothing of Fadewell is linked: of its class it takes only the
// names and values of the presets.
//
//   gallery                     shows the window; clicks are printed
//   gallery --screenshot FILE   saves the window as a PNG file and exits

#include "QuavButtonIds.h"
#include "QuavButton_c.h"
#include "windowdescription.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Layout of the window, in twips. A button keeps the size a new instance
// has: 2610 x 390.
constexpr int kButtonWidth = 2610;
constexpr int kButtonHeight = 390;
constexpr int kGap = 120;
constexpr int kColumns = 4;
constexpr int kRows = 5; // four rows of presets, one of examples
constexpr int kWindowWidth = kGap + kColumns * (kButtonWidth + kGap);
constexpr int kWindowHeight = kGap + kRows * (kButtonHeight + kGap);

// AppearanceConst, by value.
#define GALLERY_PRESET_NAME(name, ...) #name,
constexpr std::array<const char *, fadewell::kPresetCount> kPresetNames{
    FADEWELL_PRESETS(GALLERY_PRESET_NAME, GALLERY_PRESET_NAME)};
#undef GALLERY_PRESET_NAME

enum class Example
{
    Pressed,
    Disabled,
    Icon
};

struct ExampleRow
{
    Example example;
    const char *caption;
    int appearance;
};

constexpr std::array<ExampleRow, 3> kExamples{{
    {Example::Pressed, "Pressed", QuavButton_c::Blue},
    {Example::Disabled, "Disabled", QuavButton_c::SoftGray},
    {Example::Icon, "Icon", QuavButton_c::Yellow},
}};

// A small drawn icon: a green disc with a white arrow, 16 x 16 pixels.
tk::Picture drawIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x8B, 0x3A));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setBrush(Qt::white);
    const QPointF arrow[] = {{5, 4}, {12, 8}, {5, 12}};
    painter.drawPolygon(arrow, 3);
    painter.end();
    return tk::Picture::fromImage(image);
}

// A button of the control array name, at grid cell slot (row by row).
tk::HostedControlDesc button(const QString &name, int index, int slot, int appearance,
                             const QString &caption)
{
    tk::HostedControlDesc control;
    control.name = name;
    control.index = index;
    control.classId = QString::fromLatin1(fadewell::kProgId);
    const int column = slot % kColumns;
    const int row = slot / kColumns;
    control.left = kGap + column * (kButtonWidth + kGap);
    control.top = kGap + row * (kButtonHeight + kGap);
    control.width = kButtonWidth;
    control.height = kButtonHeight;
    control.toolTip = caption;
    control.properties.set(QStringLiteral("Appearance"), appearance);
    control.properties.set(QStringLiteral("Caption"), caption);
    return control;
}

tk::WindowDescription galleryWindow()
{
    tk::WindowDescription window;
    window.name = QStringLiteral("Gallery");
    window.references.append({QString::fromLatin1(fadewell::kLibraryName), fadewell::kLibraryId,
                              fadewell::kLibraryMajor, fadewell::kLibraryMinor,
                              QStringLiteral("Fadewell")});

    for (int value = 0; value < int(kPresetNames.size()); ++value) {
        tk::HostedControlDesc preset = button(QStringLiteral("Preset"), value, value, value,
                                              QString::fromLatin1(kPresetNames[value]));
        if (value == QuavButton_c::Custom) {
            // A violet-to-teal gradient with its own edges (&H00BBGGRR).
            preset.properties.set(QStringLiteral("BackColorTop"), qint32(0x00F0C8E6));
            preset.properties.set(QStringLiteral("BackColorBottom"), qint32(0x00808000));
            preset.properties.set(QStringLiteral("BorderColorTop"), qint32(0x00FFF0FF));
            preset.properties.set(QStringLiteral("BorderColorBottom"), qint32(0x00404000));
            preset.properties.set(QStringLiteral("ForeColor"), qint32(0x00FFFFFF));
        }
        window.controls.append(preset);
    }

    // The examples fill the last row, in a control array of their own.
    for (int index = 0; index < int(kExamples.size()); ++index) {
        const ExampleRow &row = kExamples[index];
        tk::HostedControlDesc example =
            button(QStringLiteral("Example"), index, int(kPresetNames.size()) + index,
                   row.appearance, QString::fromLatin1(row.caption));
        if (row.example == Example::Disabled)
            example.properties.set(QStringLiteral("Enabled"), false);
        if (row.example == Example::Icon)
            example.properties.set(QStringLiteral("ButtonIcon"), QVariant::fromValue(drawIcon()));
        window.controls.append(example);
    }
    return window;
}

// Holds the pressed example down: a left-button press on its caption, with
// no release, so the face keeps its pressed look.
void pressAndHold(tk::UserControl *control)
{
    const QPoint onCaption(control->width() * 3 / 4, control->height() / 2);
    QWidget *target = control->childAt(onCaption);
    if (!target)
        target = control;
    const QPointF local = target->mapFrom(control, onCaption);
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

int pixels(int twips, double twipsPerPixel)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gallery"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The sixteen faces of QuavButton_c."));
    parser.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save the window to FILE (PNG) and exit."),
                                        QStringLiteral("FILE"));
    parser.addOption(screenshot);
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("QuavButton gallery"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xEC, 0xE9, 0xD8));
    window.setPalette(palette);
    window.setFixedSize(pixels(kWindowWidth, tk::TwipsPerPixelX(&window)),
                        pixels(kWindowHeight, tk::TwipsPerPixelY(&window)));

    tk::HostedWindow host(&window);
    host.EventSink = [](const tk::HostedEvent &event) {
        if (event.dispId == fadewell::eventid::Click)
            std::printf("%s(%d): Click\n", qPrintable(event.control), event.index);
        std::fflush(stdout);
    };
    const vbase::Result<> created = host.Create(galleryWindow());
    if (!created) {
        const QString reason =
            QStringLiteral("The buttons could not be created: ") + created.error().text;
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        if (!parser.isSet(screenshot))
            QMessageBox::critical(nullptr, window.windowTitle(), reason);
        return 1;
    }
    if (tk::HostedControl *pressed = host.control(QStringLiteral("Example"), 0))
        pressAndHold(pressed->control());

    window.show();
    if (!parser.isSet(screenshot))
        return app.exec();

    const QString file = parser.value(screenshot);
    int result = 0;
    QTimer::singleShot(0, &window, [&] {
        if (!window.grab().save(file, "PNG")) {
            std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
            result = 2;
        }
        app.quit();
    });
    app.exec();
    return result;
}
