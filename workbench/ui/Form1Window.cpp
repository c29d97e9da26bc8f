// The window side of Form1: start-up and unload, and the mouse events its
// parts share out: drags of the window and the arrow's presses.

#include "Form1.h"

#include "CollectionDrops.h"
#include "CommandColumn.h"
#include "Commands.h"
#include "DropIcon.h"
#include "DropStrip.h"
#include "ExpandArrow.h"
#include "LogPane.h"
#include "StripLayout.h"
#include "SvgPicture.h"
#include "WindowMotion.h"
#include "atomicfile.h"
#include "basAlwaysOnTop.h"
#include "modIniFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

void Form1::PreparePictures()
{
    Q_INIT_RESOURCE(vantrel);
    // The files and sizes the parts ask for, after the fonts that the log
    // pane wants first. Meanwhile the window draws the drop icons' pictures
    // itself; the others are wanted only after the log pane.
    PrepareSvgPictures(
        {
            {QStringLiteral(":/vantrel.svg"), {16, 24, 32, 48, 64}},
            {QStringLiteral(":/imgUp.svg"), {16, 32}},
            {QStringLiteral(":/imgDown.svg"), {16, 32}},
            {QStringLiteral(":/imgOpenPutIn.svg"), {32, 64}},
            {QStringLiteral(":/imgClosedOK.svg"), {32, 64}},
            {QStringLiteral(":/imgClosed.svg"), {32, 64}},
            {QStringLiteral(":/imgSucces.svg"), {32, 64}},
            {QStringLiteral(":/imgError.svg"), {32, 64}},
        },
        LogPane::PrepareFont);
}

void Form1::buildWindowControls()
{
    // Before the first show, so the window never appears with a frame.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowIcon(SvgPicture(QStringLiteral(":/vantrel.svg"), {16, 24, 32, 48, 64}));
    setFixedWidth(pixels(StripLayout::Width));
    stripLayout = std::make_unique<StripLayout>(*this, strip->captions()[0]->font());
    stripLayout->arrow()->installEventFilter(this);
    connect(stripLayout->arrow(), &ExpandArrow::pressed, this, &Form1::arrowPressed);

    // After the strip's own, so that the window follows an icon's drag first.
    for (int n = 1; n <= 4; ++n)
        Image(n)->installEventFilter(this);
    for (QLabel *caption : strip->captions())
        caption->installEventFilter(this);
}

void Form1::startUp()
{
    // Whole twips; a text that does not begin with a number counts as 0. The
    // settings file learns of a place moved onto a screen only when the
    // window unloads.
    motion.placeAt(LeadingNumber(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"),
                                              settingsFile.readFrom)),
                   LeadingNumber(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Top"),
                                              settingsFile.readFrom)),
                   StripLayout::Width, stripLayout->commandsTop());
    // "<no value>" when there is none: carried like any folder.
    destinationPath =
        ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), settingsFile.readFrom);
    commandHandlers->showDestination(destinationPath);
    // The window's and the log pane's colours were set with the drop strip.
    stripLayout->collapse();
    MakeTopmost(*this);

    // The header replaces the whole log.
    logPane->replace(HeaderLogText(QDate::currentDate(), destinationPath));
    stripLayout->placeControls(nullptr);
    showOnlyWhatFits();

    connect(qApp, &QCoreApplication::aboutToQuit, this, &Form1::unload);
}

void Form1::buildHiddenParts()
{
    if (hiddenPartsBuilt)
        return;
    hiddenPartsBuilt = true;
    // The log pane comes before the buttons in the keyboard's order.
    logPane->makeView();
    // Without its buttons the strip still works: drops need none of them.
    commands =
        std::make_unique<CommandColumn>(this, activator, description, commandHandlers->actions());
    // The button column under the drop strip; the first button overlaps the
    // middle bar by 10 twips.
    stripLayout->placeBelow(commands->layOut(stripLayout->commandsTop(), StripLayout::Width));
    stripLayout->placeControls(logPane->view());
    showOnlyWhatFits();
}

void Form1::showOnlyWhatFits()
{
    QList<QWidget *> controls = stripLayout->controls();
    if (logPane->view())
        controls.append(logPane->view());
    for (int i = 0; i < CommandColumn::Count; ++i) {
        if (const tk::HostedControl *button = cmd(i))
            controls.append(button->control());
    }
    const QRect inside = rect();
    for (QWidget *control : controls)
        control->setVisible(inside.intersects(control->geometry()));
}

// The arrow shows the buttons: they are there before it does.
void Form1::arrowPressed()
{
    buildHiddenParts();
    stripLayout->arrowClicked();
    showOnlyWhatFits();
}

// Removes what runs killed halfway through an item left in folder, on a
// thread of its own that nothing ever waits for: the folder may lie on a file
// server that no longer answers, and neither the window nor the end of the
// program may wait for it.
static void removeStaleTemporariesAside(const QString &folder)
{
    std::thread([folder] { vbase::RemoveStaleTemporaries(folder); }).detach();
}

void Form1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the strip is on the screen, in the destination it started with.
    if (!std::exchange(staleTemporariesScanned, true))
        removeStaleTemporariesAside(destinationPath);
    if (!hiddenPartsBuilt)
        QTimer::singleShot(std::chrono::milliseconds(250), this, &Form1::buildHiddenParts);
}

void Form1::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Queued, so the frame being drawn reaches the screen first; a second
    // request finds them built.
    if (!hiddenPartsBuilt)
        QMetaObject::invokeMethod(this, &Form1::buildHiddenParts, Qt::QueuedConnection);
}

Form1::~Form1()
{
    unload();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A fetch under way ends first, as a failure, and is logged.
    CancelItem();
    unload();
    event->accept();
}

// Runs once, however the window goes: closed, the program quitting (the
// session's end among them) or the window destroyed. The log is not saved
// here; write failures are ignored.
void Form1::unload()
{
    if (unloaded)
        return;
    unloaded = true;
    // One replacement of the file for all three, so that another instance
    // leaving at the same time cannot mix its keys into ours.
    WriteIniValues(
        {{QStringLiteral("POSITION"), QStringLiteral("Left"), QString::number(motion.left())},
         {QStringLiteral("POSITION"), QStringLiteral("Top"), QString::number(motion.top())},
         {QStringLiteral("PATHS"), QStringLiteral("Destination"), destinationPath}},
        settingsFile.writeTo);
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    // A press that a control let through is not one on the background.
    if (childAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    motion.press(toTwips(event->position()));
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    motion.dragBy(toTwips(event->position()));
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    motion.release();
}

// The drop icons and their captions are drag handles. An icon's presses and
// moves go on to the drop strip, which takes them (a middle click there
// pastes); a caption's end here.
bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (!mouse)
        return QWidget::eventFilter(watched, event);

    // A press on the arrow makes the buttons that its click shows.
    if (watched == stripLayout->arrow() && type == QEvent::MouseButtonPress)
        buildHiddenParts();

    if (!strip->holds(watched))
        return QWidget::eventFilter(watched, event);
    const QPointF at = toTwips(static_cast<QMouseEvent *>(event)->position());
    const bool caption = !strip->targetOf(watched);
    switch (type) {
    case QEvent::MouseButtonPress:
        motion.press(at);
        return caption;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click; the icons take the double-click
        // itself.
        motion.press(at);
        return false;
    case QEvent::MouseMove:
        motion.dragTo(at);
        return caption;
    default:
        motion.release();
        return caption;
    }
}

void Form1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    motion.windowMoved();
}

QPointF Form1::toTwips(QPointF pixelPoint) const
{
    return motion.toTwips(pixelPoint);
}

// By truncation, so the window and its buttons end on the same pixel.
int Form1::pixels(int twips) const
{
    return motion.pixels(twips);
}

Place Form1::PlaceOf(const QString &control, int index) const
{
    const auto is = [&](const char *name) {
        return control.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("cmd"))
        return commands ? commands->placeOf(index) : Place{};
    return stripLayout->placeOf(control, index);
}

int Form1::Height() const
{
    return stripLayout->height();
}

bool Form1::Expanded() const
{
    return stripLayout->expanded();
}

bool Form1::LogShown() const
{
    return stripLayout->logShown();
}

QString Form1::ArrowPictureName() const
{
    return stripLayout->arrowPictureName();
}

tk::HostedControl *Form1::cmd(int index) const
{
    return commands ? commands->button(index) : nullptr;
}

tk::WindowDescription Form1::Describe() const
{
    return commands ? commands->describe() : tk::WindowDescription{};
}
