#pragma once

#include <QAccessibleWidget>

class QuavButton_c;

// What a screen reader sees of a QuavButton_c: a push button named by its
// caption without access-key marks, described by the tooltip its host shows,
// unavailable while Enabled is false, with one action, press, that raises
// Click as a mouse click does. The button's panels are its face, not
// children of their own.
class QuavButtonAccessible : public QAccessibleWidget
{
public:
    explicit QuavButtonAccessible(QuavButton_c *button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    QStringList actionNames() const override;
    // Press raises Click once the call has returned: a Click handler may open
    // a modal window, which must not hold the screen reader's call.
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QuavButton_c *button() const;
};

namespace fadewell {
// Makes button accessible: installs the library's interface factory on the
// first call, and reports the button's caption, tooltip and focus changes to
// assistive technology.
void MakeAccessible(QuavButton_c *button);
} // namespace fadewell
