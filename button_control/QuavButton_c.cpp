#include "QuavButton_c.h"

#include "QuavButtonAccessible.h"
#include "QuavButtonIds.h"
#include "QuavFace.h"
#include "QuavInput.h"
#include "QuavPresets.h"
#include "QuavProperties.h"
#include "elementinput.h"
#include "imageelement.h"
#include "picturepanel.h"
#include "propertybag.h"
#include "twiplabel.h"
#include "vbconvert.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <cmath>

namespace {
// An OLE colour with the high bit set names a system colour by index: 5 is the window background,
// and 8 below is the window text.
constexpr tk::OleColor kWindowBackground = static_cast<tk::OleColor>(0x80000005u);
constexpr tk::OleColor kWindowText = static_cast<tk::OleColor>(0x80000008u);

// Tells the host that the property of that dispatch identifier changed, by
// the property's name.
void notifyChanged(QuavButton_c &button, qint32 dispId)
{
    button.PropertyChanged(QString::fromLatin1(fadewell::PropertyOf(dispId).name));
}

// Rounds down instead of towards zero: -0.5 becomes -1 and stays left of the control, while a
// plain cast would make it 0, the first pixel inside.
int floorPixel(double v)
{
    return static_cast<int>(std::floor(v));
}

// The extent of a new instance in twips (what Initialize gives it).
constexpr int kNewWidth = 2610;
// At 15 twips per pixel the new extent of 2610 by 390 twips is 174 by 26 pixels.
constexpr int kNewHeight = 390;

// The pixels an extent in twips covers, as the toolkit converts every place.
int pixelsOf(int twips, double twipsPerPixel)
{
    return twips <= 0 ? 0 : tk::PixelOfTwips(twips, twipsPerPixel);
}

// The smallest extent in twips that still covers pixels.
int twipsCovering(int pixels, double twipsPerPixel)
{
    // Rounding up makes pixelsOf() give the same pixels back. At 8.57 twips per pixel, 10 pixels
    // need 86 twips; 85 would cover only 9.
    return pixels <= 0 ? 0 : static_cast<int>(std::ceil(pixels * twipsPerPixel));
}
} // namespace

// The button without a host. The delegated constructor builds the children and connections but
// neither sizes the control nor sets its properties, so both life cycle steps follow here, in the
// order Initialize, InitProperties.
QuavButton_c::QuavButton_c(QWidget *parent) : QuavButton_c(Hosted{}, parent)
{
    // The site has to be there, with its font, before InitProperties runs, since that takes the
    // caption font from Ambient("Font"). resizeEvent later recognises an unhosted button by this
    // same site.
    m_ownSite = std::make_unique<tk::ControlSite>();
    m_ownSite->AmbientFont =
        tk::FontDesc::fromQFont(parent ? parent->font() : QApplication::font());
    m_ownSite->attach(this);
    Initialize();
    InitProperties();
}

// Builds the children, the timer and the input connections. m is a reference into the record that
// m_state owns, so the record must live as long as the button and must not be replaced.
QuavButton_c::QuavButton_c(Hosted, QWidget *parent)
    : tk::UserControl(parent), Pic2(new tk::PicturePanel(this)), Image2(new tk::ImageElement(Pic2)),
      Timer1(new QTimer(this)), Pic1(new tk::PicturePanel(this)),
      Image1(new tk::ImageElement(Pic1)), Label1(new tk::TwipLabel(Pic1)),
      m_state(std::make_unique<fadewell::QuavButtonState>()), m(*m_state),
      m_paintedRows(std::make_unique<PaintedRows>())
{
    // The design of the face; Initialize and the layout replace the places.
    Pic2->SetBackColor(kWindowBackground);
    Pic2->Move(45, 0, 375, 390);
    // The icon panel has no input of its own and does not take the focus.
    Pic2->setFocusPolicy(Qt::NoFocus);
    Image2->Move(30, 30, 105, 315);
    // The timer polls for the pointer leaving the control. It is not started here;
    // controlMouseMove does that.
    Timer1->setInterval(1);
    Pic1->SetBackColor(kWindowBackground);
    Pic1->Move(765, 90, 2220, 390);
    Image1->Move(30, 30, 15, 315);
    Label1->SetForeColor(kWindowText);
    tk::FontDesc labelFont;
    labelFont.name = QStringLiteral("Tahoma");
    labelFont.size = 8.25;
    labelFont.bold = true;
    labelFont.charset = 177;
    Label1->SetFont(labelFont);
    Label1->Move(1065, 90);

    // Without tracking, Qt sends move events only while a button is held, and hovering over the
    // control's own surface would raise neither MouseIn nor MouseMove.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Focus given to the control lands on the caption panel, whose input is the one wired for keys
    // below.
    setFocusProxy(Pic1);

    connect(Timer1, &QTimer::timeout, this, &QuavButton_c::hoverTick);
    // SetCaption relies on this connection: it does not lay out the face itself, but the label's
    // change does.
    connect(Label1, &tk::TwipLabel::Change, this, &QuavButton_c::LayoutFace);

    // Connects one element's mouse input to the control's events. The element is captured because
    // positions arrive relative to it and have to be converted to the control's pixels first.
    const auto wireMouse = [this](tk::ElementInput *input) {
        const QObject *element = input->element();
        connect(input, &tk::ElementInput::mouseDown, this,
                [this, element](qint16 button, qint16 shift, double x, double y) {
                    const QPoint p = toControlPixels(element, x, y);
                    controlMouseDown(button, shift, p.x(), p.y());
                    // Runs after MouseDown has been fired, so the handlers see the event before
                    // the face changes to its pressed look.
                    ShowPressed();
                });
        connect(input, &tk::ElementInput::mouseUp, this,
                [this, element](qint16 button, qint16 shift, double x, double y) {
                    const QPoint p = toControlPixels(element, x, y);
                    controlMouseUp(button, shift, p.x(), p.y());
                    ShowReleased();
                });
        connect(input, &tk::ElementInput::mouseMove, this,
                [this, element](qint16 button, qint16 shift, double x, double y) {
                    const QPoint p = toControlPixels(element, x, y);
                    controlMouseMove(button, shift, p.x(), p.y());
                });
        connect(input, &tk::ElementInput::click, this,
                [this] { FireEvent(QStringLiteral("Click")); });
    };
    // The caption panel, its label and its picture lie over one another, so each is wired alike; a
    // press on any of them acts as a press on the button.
    wireMouse(Pic1->input());
    wireMouse(Label1->input());
    wireMouse(Image1->input());

    tk::ElementInput *keys = Pic1->input();
    connect(keys, &tk::ElementInput::keyDown, this, [this](qint16 keyCode, qint16 shift) {
        FireEvent(QStringLiteral("KeyDown"), {keyCode, shift});
    });
    connect(keys, &tk::ElementInput::keyPress, this,
            [this](qint16 keyAscii) { FireEvent(QStringLiteral("KeyPress"), {keyAscii}); });
    connect(keys, &tk::ElementInput::keyUp, this, [this](qint16 keyCode, qint16 shift) {
        FireEvent(QStringLiteral("KeyUp"), {keyCode, shift});
    });

    // Comes last because the notifier it creates looks up the focus proxy and the label at once;
    // both have to be in place by now.
    fadewell::MakeAccessible(this);
}

// The gradient loop of a panel is a function of its input (components, height
// and, where a step cannot be computed, the step it keeps), and where its lines
// land is a function of the panel's twips per pixel, so each (input, density)
// is run once: a repaint replays the members the loop leaves and fills each
// device row once. The numbers stay text in the state record as before.
// Hidden, though inside an exported class: nothing of it leaves the library.
struct Q_DECL_HIDDEN QuavButton_c::PaintedRows
{
    // Names what decides the outcome of a gradient run. A new input to the loop has to become part
    // of the key, or buttons that differ in it would replay each other's lines.
    struct Key
    {
        fadewell::GradientInput input;
        double twipsPerPixel;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            // Hashes the same two fields that the defaulted equality compares, as QHash requires
            // of equal keys.
            return qHashMulti(seed, key.input, key.twipsPerPixel);
        }
    };
    // What a replay needs: the values the loop leaves in the state record, and the device rows to
    // draw.
    struct Rows
    {
        fadewell::GradientOutput members;
        std::vector<tk::PicturePanel::PixelRowLine> lines;
    };
    // Enough for every preset at a few sizes; past it, start over.
    static constexpr qsizetype kLimit = 64;
    // One store for every button: a run depends on its key alone, and the
    // buttons of one window mostly share their colours and sizes, so only the
    // first of them runs the loop. Nothing of it leaves the library.
    static QHash<Key, Rows> &shared()
    {
        // There is no lock, so the store may be used only from the GUI thread, where widgets are
        // painted.
        static QHash<Key, Rows> runs;
        return runs;
    }

    // Runs or replays the gradient of panel for state; the lines to draw.
    const std::vector<tk::PicturePanel::PixelRowLine> &gradient(fadewell::QuavButtonState &state,
                                                                const tk::PicturePanel &panel)
    {
        // Looks for a stored run under two keys, first without the kept steps and then with them,
        // and runs the loop only if both miss. The returned reference points into the store, so it
        // must be used before the next call, which may insert or clear.
        const double h = panel.ScaleHeight();
        const double tpp = tk::TwipsPerPixelY(&panel);
        // A run whose steps follow from the components is kept without them,
        // whatever steps the previous paint left.
        QHash<Key, Rows> &runs = shared();
        const auto replay = [&](const Key &key) -> const Rows * {
            const auto it = runs.constFind(key);
            if (it == runs.cend())
                return nullptr;
            // Leaves the state record as a real run would, so that code reading it after the
            // gradient sees no difference between a replay and a run.
            it->members.ApplyTo(state);
            return &*it;
        };
        Key fresh{fadewell::GradientInput::Of(state, h, false), tpp};
        if (const Rows *rows = replay(fresh))
            return rows->lines;
        Key kept{fadewell::GradientInput::Of(state, h, true), tpp};
        if (const Rows *rows = replay(kept))
            return rows->lines;
        // Clearing has to come before the insertion below, whose new entry is what the caller gets
        // a reference to. With 64 runs stored, the next new one empties the store and becomes its
        // only entry.
        if (runs.size() >= kLimit)
            runs.clear();
        // Both keys and this choice are made before RunGradient, which changes the state they are
        // read from.
        Key key =
            fadewell::StepsFollowFromComponents(state, h) ? std::move(fresh) : std::move(kept);
        const auto twipRows = fadewell::RunGradient(state, h);
        return runs
            .insert(std::move(key),
                    {fadewell::GradientOutput::Of(state), panel.RowLinesOf(twipRows)})
            ->lines;
    }
};

// An own site goes before the control; it detaches itself.
QuavButton_c::~QuavButton_c() = default;

// ---- painting and layout ----

namespace {
// Adapts a panel to the callback that PaintFrame draws through. The callback holds a bare pointer,
// so it must not outlive the panel; here it is used up within the call.
fadewell::StrokeSink strokesOn(tk::PicturePanel *panel)
{
    return [panel](const fadewell::FaceStroke &s) {
        if (s.kind == fadewell::FaceStroke::Kind::Box)
            panel->Box(s.x1, s.y1, s.x2, s.y2, s.colour);
        else
            panel->Line(s.x1, s.y1, s.x2, s.y2, s.colour);
    };
}
} // namespace

void QuavButton_c::paintPanel(tk::PicturePanel *panel)
{
    // Groups the drawing until the function returns, so gradient and frame reach the screen
    // together. The frame is drawn second because it lies on top of the gradient.
    const tk::PicturePanel::OneUpdate oneUpdate(*panel);
    const double w = panel->ScaleWidth();
    panel->DrawRowLines(m_paintedRows->gradient(m, *panel), 0, w);
    fadewell::PaintFrame(m, w, panel->ScaleHeight(), false, strokesOn(panel));
}

void QuavButton_c::PaintFace()
{
    // The preset has to be chosen first, since both panels paint from what it leaves in m. The
    // caption panel goes before the icon panel; a gradient step that cannot be computed is carried
    // over from the previous paint, so the order can show.
    fadewell::SelectPreset(m);
    paintPanel(Pic1);
    paintPanel(Pic2);
}

// Places the panels, caption and icon for the current extent and repaints. Setters that change a
// size or a colour of the face end here, so they must store their values in m before the call.
void QuavButton_c::LayoutFace()
{
    const auto layout = fadewell::ComputeLayout(Width(), Height(), Label1->Height(),
                                                Image2->Width(), Image2->Height());
    // Without a usable layout, the places and the painted face stay as they are.
    if (!layout)
        return;
    Pic2->Move(Pic2->Left(), Pic2->Top(), layout->iconPanelWidth, layout->iconPanelHeight);
    Pic1->Move(layout->captionPanelLeft, Pic1->Top(), layout->captionPanelWidth,
               layout->captionPanelHeight);
    Label1->Move(layout->captionLeft, layout->captionTop);
    Image2->Move(layout->iconLeft, layout->iconTop);
    PaintFace();
}

void QuavButton_c::ShowPressed()
{
    {
        // The inner block ends the grouped update before the picture and label move.
        const tk::PicturePanel::OneUpdate oneUpdate(*Pic1);
        fadewell::PaintFrame(m, Pic1->ScaleWidth(), Pic1->ScaleHeight(), true, strokesOn(Pic1));
    }
    // The picture moves 11 twips each way, the label 20 across and 11 down. ShowReleased subtracts
    // the same amounts, so the two must be changed together.
    Image1->Move(Image1->Left() + 11, Image1->Top() + 11);
    Label1->Move(Label1->Left() + 20, Label1->Top() + 11);
}

void QuavButton_c::ShowReleased()
{
    // Image1 has no place in the layout, so a release always moves it back,
    // even after a layout while the button was held.
    Image1->Move(Image1->Left() - 11, Image1->Top() - 11);
    // LayoutFace normally sets the label's place anew, but it returns early when there is no
    // layout; then this line is what brings the label back.
    Label1->Move(Label1->Left() - 20, Label1->Top() - 11);
    LayoutFace();
}

void QuavButton_c::Refresh()
{
    // Only asks Qt to repaint the widget; the layout and the gradient are not computed again.
    update();
}

void QuavButton_c::ResizeNotify()
{
    LayoutFace();
}

// ---- events ----

void QuavButton_c::FireEvent(const QString &name, const QVariantList &args)
{
    // The rule turns the name into an identifier and arguments, or into nothing. It is given the
    // last hover event because controlMouseMove asks for MouseIn on each move inside and leaves
    // the decision to the rule.
    auto event = fadewell::FireEventRule(name, args, m.lastHoverEvent);
    if (!event)
        return;
    // The host's handler may end the button (a window closed from Click).
    const QPointer<QuavButton_c> alive(this);
    // The host's sink comes first. If its handler deletes the button, alive turns null and the Qt
    // signal is skipped, since emitting it would touch a destroyed object.
    RaiseEvent(event->eventId, event->args);
    if (alive)
        emitEvent(event->eventId, event->args);
}

void QuavButton_c::emitEvent(qint32 eventId, const QVariantList &a)
{
    namespace id = fadewell::eventid;
    // Arguments are read by position without a check on the count, so the list must match the
    // event's shape: one value for KeyPress, two for KeyDown and KeyUp, four for the mouse events.
    const auto i16 = [&a](int i) { return a.at(i).value<qint16>(); };
    const auto f = [&a](int i) { return a.at(i).value<float>(); };
    switch (eventId) {
    case id::Click:
        emit Click();
        break;
    case id::Resize:
        emit Resize();
        break;
    case id::MouseIn:
        emit MouseIn();
        break;
    case id::MouseOut:
        emit MouseOut();
        break;
    case id::KeyDown:
        emit KeyDown(i16(0), i16(1));
        break;
    case id::KeyPress:
        emit KeyPress(i16(0));
        break;
    case id::KeyUp:
        emit KeyUp(i16(0), i16(1));
        break;
    case id::MouseDown:
        emit MouseDown(i16(0), i16(1), f(2), f(3));
        break;
    case id::MouseMove:
        emit MouseMove(i16(0), i16(1), f(2), f(3));
        break;
    case id::MouseUp:
        emit MouseUp(i16(0), i16(1), f(2), f(3));
        break;
    default:
        break;
    }
}

QPoint QuavButton_c::toControlPixels(const QObject *element, double x, double y) const
{
    // These stay 0 for the caption panel itself. The label and picture report positions from their
    // own corner, so their place in the panel is passed along, and Pic1's pixel position leads
    // from the panel to the control.
    double left = 0;
    double top = 0;
    if (element == Label1) {
        left = Label1->Left();
        top = Label1->Top();
    } else if (element == Image1) {
        left = Image1->Left();
        top = Image1->Top();
    }
    return fadewell::CaptionPositionToControlPixels(x, y, left, top, TwipsPerPixelX(),
                                                    TwipsPerPixelY(), Pic1->x(), Pic1->y());
}

QVariantList QuavButton_c::mouseArgs(qint16 button, qint16 shift, int x, int y) const
{
    // Pixels back to twips, in single precision.
    return {button, shift, static_cast<float>(x * TwipsPerPixelX()),
            static_cast<float>(y * TwipsPerPixelY())};
}

bool QuavButton_c::insideControl(int x, int y) const
{
    // The extent is divided down to pixels, the unit of x and y, and keeps its fraction.
    return fadewell::InsideControl(x, y, Width() / TwipsPerPixelX(), Height() / TwipsPerPixelY());
}

void QuavButton_c::controlMouseDown(qint16 button, qint16 shift, int x, int y)
{
    FireEvent(QStringLiteral("MouseDown"), mouseArgs(button, shift, x, y));
}

void QuavButton_c::controlMouseUp(qint16 button, qint16 shift, int x, int y)
{
    FireEvent(QStringLiteral("MouseUp"), mouseArgs(button, shift, x, y));
}

void QuavButton_c::controlMouseMove(qint16 button, qint16 shift, int x, int y)
{
    // The timer starts only in user mode, not while a form is being designed. It starts before the
    // test below, so even a move that ends outside leads to a tick that can report MouseOut.
    if (Ambient(QStringLiteral("UserMode")).toBool() && !Timer1->isActive())
        Timer1->start();
    // While a button is held, Qt keeps sending moves from beyond the edge; those raise nothing.
    if (!insideControl(x, y))
        return;
    FireEvent(QStringLiteral("MouseIn"));
    FireEvent(QStringLiteral("MouseMove"), mouseArgs(button, shift, x, y));
}

// Asks for the pointer's position on the screen instead of waiting for a leave event, so crossing
// from one panel to the other does not count as leaving.
void QuavButton_c::hoverTick()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (insideControl(p.x(), p.y()))
        return;
    // Stopped before the event, so a handler that opens a modal window gets no second MouseOut
    // from another tick. The next mouse move starts the timer again.
    Timer1->stop();
    FireEvent(QStringLiteral("MouseOut"));
}

void QuavButton_c::AccessKeyPress(qint16 keyAscii)
{
    // The control has one action, so whichever access key was pressed means Click.
    Q_UNUSED(keyAscii);
    // A disabled control gets no access keys.
    if (!isEnabled())
        return;
    FireEvent(QStringLiteral("Click"));
}

void QuavButton_c::mousePressEvent(QMouseEvent *event)
{
    // Reports the event only; the pressed look belongs to the input wired up in the constructor.
    controlMouseDown(tk::MouseButtonMask(event->button()), tk::ShiftMask(event->modifiers()),
                     floorPixel(event->position().x()), floorPixel(event->position().y()));
}

void QuavButton_c::mouseReleaseEvent(QMouseEvent *event)
{
    controlMouseUp(tk::MouseButtonMask(event->button()), tk::ShiftMask(event->modifiers()),
                   floorPixel(event->position().x()), floorPixel(event->position().y()));
}

void QuavButton_c::mouseMoveEvent(QMouseEvent *event)
{
    // A move reports all the buttons held, whereas a press or release reports the one that
    // changed.
    controlMouseMove(tk::MouseButtonMask(event->buttons()), tk::ShiftMask(event->modifiers()),
                     floorPixel(event->position().x()), floorPixel(event->position().y()));
}

void QuavButton_c::keyPressEvent(QKeyEvent *event)
{
    // The surface itself reports characters only, not key-down and key-up.
    if (event->text().isEmpty()) {
        tk::UserControl::keyPressEvent(event);
        return;
    }
    // Only the first UTF-16 unit is reported: "A" gives 65. Units from 0x8000 up come out negative
    // in the signed 16-bit type.
    FireEvent(QStringLiteral("KeyPress"), {static_cast<qint16>(event->text().at(0).unicode())});
}

// ---- properties ----

QString QuavButton_c::Caption() const
{
    return m.Caption;
}

tk::OleColor QuavButton_c::ForeColor() const
{
    return m.ForeColor;
}

tk::FontDesc QuavButton_c::Font() const
{
    return m.Font;
}

qint32 QuavButton_c::Appearance() const
{
    return m.Appearance;
}

bool QuavButton_c::Enabled() const
{
    // The state keeps -1 for true, as Visual Basic does, so the test is against 0 and not against
    // 1.
    return m.Enabled != 0;
}

tk::OleColor QuavButton_c::BackColorTop() const
{
    return m.BackColorTop;
}

tk::OleColor QuavButton_c::BackColorBottom() const
{
    return m.BackColorBottom;
}

tk::OleColor QuavButton_c::BorderColorTop() const
{
    return m.BorderColorTop;
}

tk::OleColor QuavButton_c::BorderColorBottom() const
{
    return m.BorderColorBottom;
}

void QuavButton_c::SetCaption(const QString &caption)
{
    m.Caption = caption;
    SetAccessKeys(tk::AccessKeyOf(caption));
    Label1->SetCaption(caption);
    notifyChanged(*this, fadewell::dispid::Caption);
}

void QuavButton_c::SetForeColor(tk::OleColor colour)
{
    m.ForeColor = colour;
    Label1->SetForeColor(colour);
    notifyChanged(*this, fadewell::dispid::ForeColor);
}

void QuavButton_c::SetFont(const tk::FontDesc &font)
{
    m.Font = font;
    QWidget::setFont(font.toQFont());
    Label1->SetFont(font);
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::Font);
}

void QuavButton_c::SetAppearance(qint32 appearance)
{
    m.Appearance = appearance;
    PaintFace();
    SetForeColor(m.presetForeColor);
    notifyChanged(*this, fadewell::dispid::Appearance);
}

tk::Picture QuavButton_c::ButtonIcon() const
{
    return Image2->Picture();
}

void QuavButton_c::SetButtonIcon(const tk::Picture &picture)
{
    Image2->SetPicture(picture);
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::ButtonIcon);
}

void QuavButton_c::SetEnabled(bool enabled)
{
    m.Enabled = enabled ? -1 : 0;
    QWidget::setEnabled(enabled);
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::Enabled);
}

void QuavButton_c::SetBackColorTop(tk::OleColor colour)
{
    m.BackColorTop = colour;
    const fadewell::ColourSplit split = fadewell::SplitBackColor(colour);
    m.topHex = split.hex;
    m.topHexBlueGreen = split.hexBlueGreen;
    m.customBlueTop = split.blue;
    m.customGreenTop = split.green;
    m.customRedTop = split.red;
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::BackColorTop);
}

void QuavButton_c::SetBackColorBottom(tk::OleColor colour)
{
    m.BackColorBottom = colour;
    const fadewell::ColourSplit split = fadewell::SplitBackColor(colour);
    m.bottomHex = split.hex;
    m.bottomHexBlueGreen = split.hexBlueGreen;
    m.customBlueBottom = split.blue;
    m.customGreenBottom = split.green;
    m.customRedBottom = split.red;
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::BackColorBottom);
}

void QuavButton_c::SetBorderColorTop(tk::OleColor colour)
{
    m.BorderColorTop = colour;
    m.borderTopText = QString::number(colour);
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::BorderColorTop);
}

void QuavButton_c::SetBorderColorBottom(tk::OleColor colour)
{
    m.BorderColorBottom = colour;
    m.borderBottomText = QString::number(colour);
    LayoutFace();
    notifyChanged(*this, fadewell::dispid::BorderColorBottom);
}

// ---- the same in Qt's types ----

QColor QuavButton_c::foreColor() const
{
    // The functions in this group only convert types and go through the properties above, so
    // layout and change reports happen in one place.
    return tk::ToQColor(ForeColor());
}

void QuavButton_c::setForeColor(const QColor &colour)
{
    SetForeColor(tk::FromQColor(colour));
}

QFont QuavButton_c::captionFont() const
{
    return Font().toQFont();
}

void QuavButton_c::setFont(const QFont &font)
{
    // The character set has no place in a QFont: keep the one the font had.
    SetFont(tk::FontDesc::fromQFont(font, Font().charset));
}

QPixmap QuavButton_c::buttonIcon() const
{
    return QPixmap::fromImage(ButtonIcon().image());
}

void QuavButton_c::setButtonIcon(const QPixmap &pixmap)
{
    SetButtonIcon(tk::Picture::fromImage(pixmap.toImage()));
}

QColor QuavButton_c::backColorTop() const
{
    return tk::ToQColor(BackColorTop());
}

void QuavButton_c::setBackColorTop(const QColor &colour)
{
    SetBackColorTop(tk::FromQColor(colour));
}

QColor QuavButton_c::backColorBottom() const
{
    return tk::ToQColor(BackColorBottom());
}

void QuavButton_c::setBackColorBottom(const QColor &colour)
{
    SetBackColorBottom(tk::FromQColor(colour));
}

QColor QuavButton_c::borderColorTop() const
{
    return tk::ToQColor(BorderColorTop());
}

void QuavButton_c::setBorderColorTop(const QColor &colour)
{
    SetBorderColorTop(tk::FromQColor(colour));
}

QColor QuavButton_c::borderColorBottom() const
{
    return tk::ToQColor(BorderColorBottom());
}

void QuavButton_c::setBorderColorBottom(const QColor &colour)
{
    SetBorderColorBottom(tk::FromQColor(colour));
}

// ---- size ----

QSize QuavButton_c::sizeHint() const
{
    // The size of a new button, whatever its caption or present extent.
    return {pixelsOf(kNewWidth, TwipsPerPixelX()), pixelsOf(kNewHeight, TwipsPerPixelY())};
}

void QuavButton_c::resizeEvent(QResizeEvent *event)
{
    tk::UserControl::resizeEvent(event);
    // Under a host's site the extent is not derived from the widget here; only an unhosted button
    // follows its widget's size.
    if (!m_ownSite || site() != m_ownSite.get())
        return;
    // An example for the test below: an extent of 400 twips at 15 per pixel covers 26 pixels, so a
    // resize to 26 keeps the 400 instead of replacing it with 390.
    const QSize pixels = event->size();
    // A resize that the extent itself caused covers the same pixels: leave it.
    if (QSize(pixelsOf(Width(), TwipsPerPixelX()), pixelsOf(Height(), TwipsPerPixelY())) == pixels)
        return;
    // The widget stays where it was put; only the extent follows.
    SetExtent(twipsCovering(pixels.width(), TwipsPerPixelX()),
              twipsCovering(pixels.height(), TwipsPerPixelY()));
}

// ---- life cycle ----

void QuavButton_c::Initialize()
{
    // Sets the panels side by side and sizes the control around them. With the constructor's
    // design, Pic2 becomes 390 wide, as wide as Pic1 is high, and Pic1 starts at 390 with its
    // width of 2220; the extent ends up as 390 + 2220 = 2610 by 390.
    Pic2->Move(0, 0, Pic2->Width(), Pic2->Height());
    Pic2->SetWidth(Pic1->Height());
    Pic1->SetLeft(Pic2->Width());
    Pic1->SetTop(0);
    // Height first, then width: each is a size change of its own.
    SetExtent(Width(), static_cast<int>(Pic1->Height()));
    SetExtent(static_cast<int>(Pic1->Height() + Pic1->Width()), Height());
    LayoutFace();
}

void QuavButton_c::InitProperties()
{
    for (const fadewell::PropertyDesc &row : fadewell::kProperties) {
        const QVariant initial = fadewell::ValueOf(row.initial, row, *this);
        if (initial.isValid())
            row.set(*this, fadewell::ConvertTo(row.type, initial).value_or(QVariant()));
    }
}

// A value that is missing or does not convert loads as the default, never
// as a zero left from construction.
void QuavButton_c::ReadProperties(const tk::PropertyBag &bag)
{
    for (const fadewell::PropertyDesc &row : fadewell::kProperties) {
        const QVariant fallback = fadewell::ValueOf(row.defaultValue, row, *this);
        const QVariant stored = bag.ReadProperty(QString::fromLatin1(row.name), fallback);
        row.set(*this, fadewell::ConvertTo(row.type, stored)
                           .value_or(fadewell::ConvertTo(row.type, fallback).value_or(QVariant())));
    }
}

void QuavButton_c::WriteProperties(tk::PropertyBag &bag) const
{
    for (const fadewell::PropertyDesc &row : fadewell::kProperties) {
        bag.WriteProperty(QString::fromLatin1(row.name), row.get(*this),
                          fadewell::ValueOf(row.defaultValue, row, *this));
    }
}
