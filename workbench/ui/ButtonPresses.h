#pragma once

#include <QObject>

class QWidget;

namespace tk {
struct HostedEvent;
class UserControl;
} // namespace tk

// Which events of hosted buttons press them, as a push button is pressed: a
// Click, or Space or Return (the keypad's Enter too) going down while the
// button has the focus, which the button reports as its KeyDown. A key held
// down presses once: its repeats, which the button reports as KeyDown too,
// press nothing, on this button or on one that a command opened meanwhile.
class ButtonPresses : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ButtonPresses)

public:
    ButtonPresses() = default;

    // Sees the keys that control takes, to tell a key going down from its
    // repeats; for each control whose events are passed to isPress.
    void watch(tk::UserControl *control);

    // Whether event presses the control that raised it.
    bool isPress(const tk::HostedEvent &event) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether the key a watched control takes now repeats: the control
    // raises its KeyDown while the key's event is being delivered.
    bool m_repeating = false;
};
