#pragma once

// A window's stored description: the libraries it references and the
// controls it hosts with their place, size and saved properties; and the
// host side that creates those controls into a widget and writes them back.

#include "activation.h"
#include "oletypes.h"
#include "propertybag.h"
#include "result.h"
#include "toolkit_export.h"
#include "usercontrol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace tk {

// One hosted control as stored. Place and size are in twips.
struct HostedControlDesc
{
    QString name;
    int index = -1;  // element of a control array, or -1
    QString classId; // programmatic identifier (or "{clsid}")
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    QString toolTip;
    // The saved properties, "_extentx" and "_extenty" among them (the
    // control's extent in HIMETRIC, 1/100 mm, as every control gets it).
    PropertyBag properties;
    friend bool operator==(const HostedControlDesc &, const HostedControlDesc &) = default;
};

struct WindowDescription
{
    QString name;
    QList<ReferencedLibrary> references;
    QList<HostedControlDesc> controls;
    friend bool operator==(const WindowDescription &, const WindowDescription &) = default;
};

// The description as JSON text. Bag values must be qint32 (or another
// integer that fits), bool, QString, double, FontDesc or Picture; anything
// else fails with the control and key named.
TOOLKIT_EXPORT vbase::Result<QByteArray> WriteWindowDescription(const WindowDescription &window);
// Malformed or incomplete text fails with a reason.
TOOLKIT_EXPORT vbase::Result<WindowDescription> ReadWindowDescription(const QByteArray &text);
// The same on a file; saving replaces the file atomically.
TOOLKIT_EXPORT vbase::Result<WindowDescription> LoadWindowDescription(const QString &path);
TOOLKIT_EXPORT vbase::Result<> SaveWindowDescription(const QString &path,
                                                     const WindowDescription &window);

// Twips <-> HIMETRIC for the "_extentx" / "_extenty" entries.
TOOLKIT_EXPORT int TwipsToHimetric(int twips);
TOOLKIT_EXPORT int HimetricToTwips(int himetric);

// An event a hosted control raised, as the host's single sink sees it.
struct HostedEvent
{
    QString control; // the control's name
    int index = -1;  // its index in a control array, or -1
    qint32 dispId = 0;
    QString event;     // the event's name from the type library; empty when unknown
    QVariantList args; // copies
};

// One control a HostedWindow created.
class TOOLKIT_EXPORT HostedControl
{
public:
    HostedControl() = default;
    Q_DISABLE_COPY_MOVE(HostedControl)

    ControlSite site;
    ControlHandle handle;
    HostedControlDesc stored; // the description it was created from

    UserControl *control() const { return handle.get(); }
};

// A control of a window that could not be created: its name as the window
// names it ("cmd(1)", "Label1") and why.
struct ControlFailure
{
    QString control;
    vbase::Error<ActivationError> error;
};

// Creates the hosted controls of a window into a parent widget and writes
// the description back. Owns the controls: destroying it releases them.
class TOOLKIT_EXPORT HostedWindow
{
public:
    explicit HostedWindow(QWidget *parent, Activator activator = Activator());
    ~HostedWindow();
    Q_DISABLE_COPY_MOVE(HostedWindow)

    // Ambient properties handed to every control's site.
    FontDesc AmbientFont;
    bool UserMode = true;

    // Receives every event of every control, with its name and index.
    std::function<void(const HostedEvent &event)> EventSink;
    // Receives every change notification of every control.
    std::function<void(HostedControl &control, const QString &property)> PropertyChangedSink;

    // For each control of the window, in order: activate its class, attach a
    // site (name, index, tooltip, ambient properties, the sink), run Initialize,
    // then ReadProperties with its bag, then place it. A control that cannot be
    // created is skipped (and kept as stored, so Describe writes it back);
    // the result then fails and names every such control, one line each
    // ("cmd(1): reason"), and Failures() holds them as values.
    vbase::Result<> Create(const WindowDescription &window);

    // The controls the last Create could not create, in description order.
    const QList<ControlFailure> &Failures() const { return m_failures; }

    // The window as it stands: references, and per control its place, tooltip,
    // "_extentx" and "_extenty" and what its WriteProperties writes.
    WindowDescription Describe() const;

    // The created controls, in description order.
    const std::vector<std::unique_ptr<HostedControl>> &controls() const { return m_controls; }
    // A control by name and index (-1 for a control outside an array); nullptr if absent.
    HostedControl *control(const QString &name, int index = -1) const;

    // Releases every control.
    void clear();

private:
    QWidget *m_parent;
    Activator m_activator;
    QString m_name;
    QList<ReferencedLibrary> m_references;
    std::vector<std::unique_ptr<HostedControl>> m_controls;
    QList<HostedControlDesc> m_failed; // entries kept as stored, with their positions
    QList<int> m_failedPositions;
    QList<ControlFailure> m_failures;
};

} // namespace tk
