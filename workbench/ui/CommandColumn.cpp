/*
 * Ties a fixed set of hosted buttons to QActions, so that pressing a button triggers its action
 * and a changed action updates its button. The constructor loads the window description, creates
 * the controls from it, and then binds button and action of the same index. From then on events
 * flow in through the sink, action changes through follow, and focus moves through showFocus. The
 * index is the shared key of actions, places, frames and controls, and a button that could not be
 * created is passed over wherever it is looked up.
 */
#include "CommandColumn.h"

#include "FocusFrame.h"
#include "QuavButtonIds.h"
#include "dispatch.h"
#include "oletypes.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QStringList>

namespace {

// A dashed frame just inside a hosted button's edge, in the colour of its
// caption, which its face sets off; it takes no input.
class ButtonFocusFrame : public QWidget
{
public:
    ButtonFocusFrame(QWidget *button, const QColor &colour) : QWidget(button), m_colour(colour)
    {
        setObjectName(QStringLiteral("focusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // Hidden explicitly, so that showing the button does not show the frame with it; only
        // showFocus makes it visible.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        DrawFocusFrame(painter, rect(), 2, m_colour);
    }

private:
    QColor m_colour;
};

// The command buttons are the control array "cmd", one element per command.
const QLatin1String commandArray("cmd");

// The range check guards every array access made with an index that comes from an event or a
// description.
bool isCommandButton(const QString &control, int index)
{
    return control.compare(commandArray, Qt::CaseInsensitive) == 0 && index >= 0 &&
           index < CommandColumn::Count;
}

// The action's tooltip; empty when it has none of its own, for which it
// reports what a new action with its text reports.
QString ownToolTip(const QAction &action)
{
    // An action without a tooltip reports one made from its text, so a tooltip that merely equals
    // that derived one also counts as none.
    const QString tip = action.toolTip();
    return tip == QAction(action.text()).toolTip() ? QString() : tip;
}

} // namespace

CommandColumn::CommandColumn(QWidget *window, const tk::Activator &activator,
                             const QString &description, const QList<QAction *> &actions)
    : m_hosted(std::make_unique<tk::HostedWindow>(window, activator))
{
    for (int i = 0; i < Count && i < actions.size(); ++i)
        m_actions[i] = actions[i];
    m_hosted->EventSink = [this](const tk::HostedEvent &event) {
        if (!isCommandButton(event.control, event.index))
            return;
        // The command runs to its end inside the press, as a click handler does.
        if (m_presses.isPress(event) && m_actions[event.index])
            m_actions[event.index]->trigger();
    };
    const vbase::Result<tk::WindowDescription> stored = tk::LoadWindowDescription(description);
    // The destructor still runs after this early return; disconnecting a connection that was never
    // made does nothing.
    if (!stored) {
        qWarning("Vantrel: no command buttons: %s", qPrintable(stored.error().text));
        return;
    }
    // Noted before Create, so that a button that fails to be created still has a place for placeOf
    // and a height for layOut.
    for (const tk::HostedControlDesc &control : stored->controls) {
        if (isCommandButton(control.name, control.index))
            m_places[control.index] = {control.left, control.top, control.width, control.height};
    }
    if (!m_hosted->Create(*stored)) {
        // One line: the controls that are missing, then each distinct reason once
        // (it names the file and where it was looked for).
        QStringList controls;
        QStringList reasons;
        for (const tk::ControlFailure &failure : m_hosted->Failures()) {
            controls << failure.control;
            if (!reasons.contains(failure.error.text))
                reasons << failure.error.text;
        }
        qWarning("Vantrel: cannot create %s: %s", qPrintable(controls.join(QLatin1String(", "))),
                 qPrintable(reasons.join(QLatin1String("; "))));
    }
    for (int i = 0; i < Count; ++i)
        bind(i);
    // This connection has no receiver object to end it, so the destructor must, or a later focus
    // change would call into a destroyed column.
    m_focusMoved = QObject::connect(qApp, &QApplication::focusChanged,
                                    [this](QWidget *, QWidget *now) { showFocus(now); });
    // The signal tells only of later changes; a button that already has the focus gets its frame
    // here.
    showFocus(QApplication::focusWidget());
}

CommandColumn::~CommandColumn()
{
    QObject::disconnect(m_focusMoved);
}

void CommandColumn::bind(int index)
{
    tk::HostedControl *shown = button(index);
    QAction *action = m_actions[index];
    if (!shown || !action)
        return;
    const QColor caption =
        tk::ToQColor(tk::DispGet(shown->handle, fadewell::dispid::ForeColor).value.toInt());
    m_frames[index] = new ButtonFocusFrame(shown->control(), caption);
    m_presses.watch(shown->control());
    // With the control as context, the connection ends when the control is destroyed.
    QObject::connect(action, &QAction::changed, shown->control(), [this, index] { follow(index); });
    follow(index);
}

// Only what changed is set: a set caption lays the face out and paints it again.
void CommandColumn::follow(int index)
{
    tk::HostedControl *shown = button(index);
    QAction *action = m_actions[index];
    if (!shown || !action)
        return;
    const QString caption = action->text();
    if (tk::DispGet(shown->handle, fadewell::dispid::Caption).value.toString() != caption)
        tk::DispLet(shown->handle, fadewell::dispid::Caption, caption);
    const QString tip = ownToolTip(*action);
    if (shown->site.ToolTipText() != tip)
        shown->site.SetToolTipText(tip);
    const bool enabled = action->isEnabled();
    if (tk::DispGet(shown->handle, fadewell::dispid::Enabled).value.toBool() != enabled)
        tk::DispLet(shown->handle, fadewell::dispid::Enabled, enabled);
}

void CommandColumn::showFocus(QWidget *focused)
{
    for (int i = 0; i < Count; ++i) {
        QWidget *frame = m_frames[i];
        tk::HostedControl *shown = button(i);
        if (!frame || !shown)
            continue;
        QWidget *control = shown->control();
        // The focus may sit on a widget inside the control, which counts as the button's own.
        const bool hasFocus = focused && (focused == control || control->isAncestorOf(focused));
        if (hasFocus) {
            // Fitted at each showing, because layOut may have resized the button since the last
            // one.
            frame->setGeometry(control->rect());
            frame->raise();
        }
        frame->setVisible(hasFocus);
    }
}

tk::HostedControl *CommandColumn::button(int index) const
{
    return m_hosted->control(commandArray, index);
}

Place CommandColumn::placeOf(int index) const
{
    if (index < 0 || index >= Count)
        return {};
    // A live button's site is asked first; the stored place answers only for one that does not
    // exist.
    if (const tk::HostedControl *shown = button(index))
        return {shown->site.Left(), shown->site.Top(), shown->site.Width(), shown->site.Height()};
    return m_places[index];
}

// Stacks the buttons without gaps and returns the top of whatever follows. With top 10 and first
// heights 30 and 25, the buttons start at 10 and 40, and the next at 65. A missing button keeps
// its described height, so its space stays empty.
int CommandColumn::layOut(int top, int width)
{
    int nextTop = top;
    for (int i = 0; i < Count; ++i) {
        Place &place = m_places[i];
        place.left = 0;
        place.top = nextTop;
        place.width = width;
        if (tk::HostedControl *shown = button(i)) {
            shown->site.Move(place.left, place.top, place.width, shown->site.Height());
            // Read back after the move, so the next button starts where this one really ends.
            place.height = shown->site.Height();
        }
        nextTop = place.top + place.height;
    }
    return nextTop;
}

tk::WindowDescription CommandColumn::describe() const
{
    return m_hosted->Describe();
}
