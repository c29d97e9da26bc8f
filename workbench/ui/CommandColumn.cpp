/*
 * Hosts a column of buttons built from a stored window description and keeps a place for each,
 * whether or not its control came up. The constructor notes the stored places, then creates the
 * controls; after that a live control's own site answers for its position, and the noted place
 * stands in for a missing one. Tooltip and caption changes go straight to the live control and are
 * dropped when there is none.
 */
#include "CommandColumn.h"

#include "QuavButtonIds.h"
#include "dispatch.h"

#include <QStringList>

CommandColumn::CommandColumn(QWidget *window, const tk::Activator &activator,
                             const QString &description, std::function<void(int)> clicked)
    : m_hosted(std::make_unique<tk::HostedWindow>(window, activator))
{
    // Set before Create, so that a control's events have a handler from its first moment.
    m_hosted->EventSink = [clicked = std::move(clicked)](const tk::HostedEvent &event) {
        if (event.control.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0 &&
            event.event.compare(QLatin1String("Click"), Qt::CaseInsensitive) == 0)
            clicked(event.index);
    };
    const tk::Result<tk::WindowDescription> stored = tk::LoadWindowDescription(description);
    if (!stored) {
        qWarning("Vantrel: no command buttons: %s", qPrintable(stored.error));
        return;
    }
    // Noted before Create, so a button that fails still has a place; the range check keeps a
    // stored index such as 7 out of the four-slot array.
    for (const tk::HostedControlDesc &control : stored->controls) {
        if (control.name.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0 &&
            control.index >= 0 && control.index < Count)
            m_places[control.index] = {control.left, control.top, control.width, control.height};
    }
    const tk::Status created = m_hosted->Create(*stored);
    if (!created) {
        // One line: the controls that are missing, then each distinct reason once
        // (it names the file and where it was looked for).
        QStringList controls;
        QStringList reasons;
        // A line without ": " gives colon -1: left(-1) returns the whole line, which then serves
        // as both control and reason.
        for (const QString &line : created.error.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            controls << line.left(colon);
            const QString reason = colon < 0 ? line : line.mid(colon + 2);
            if (!reasons.contains(reason))
                reasons << reason;
        }
        qWarning("Vantrel: cannot create %s: %s", qPrintable(controls.join(QLatin1String(", "))),
                 qPrintable(reasons.join(QLatin1String("; "))));
    }
}

tk::HostedControl *CommandColumn::button(int index) const
{
    return m_hosted->control(QStringLiteral("cmd"), index);
}

Place CommandColumn::placeOf(int index) const
{
    if (index < 0 || index >= Count)
        return {};
    if (const tk::HostedControl *shown = button(index))
        return {shown->site.Left(), shown->site.Top(), shown->site.Width(), shown->site.Height()};
    return m_places[index];
}

// A missing button still takes up its stored height. With top 100 and four heights of 300, the
// tops are 100, 400, 700 and 1000, and 1300 is returned.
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

void CommandColumn::showDestination(const QString &destination)
{
    if (tk::HostedControl *shown = button(1))
        shown->site.SetToolTipText(destination);
}

void CommandColumn::showLogShown(bool shown)
{
    if (tk::HostedControl *log = button(2))
        tk::DispLet(log->handle, fadewell::dispid::Caption,
                    shown ? QStringLiteral("Hide log") : QStringLiteral("Show log"));
}
