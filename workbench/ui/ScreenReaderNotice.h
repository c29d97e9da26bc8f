#pragma once

#include <QString>
#include <QWidget>

// A notice for screen readers: an empty widget, never seen and never
// focused, that a screen reader presents as a notification each time it
// shows a new text, whatever has the focus. Screen readers speak a new
// notification by themselves; a changed name or description of a control
// they speak at best when it has the focus.
class ScreenReaderNotice : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenReaderNotice)

public:
    explicit ScreenReaderNotice(QWidget *parent);

    // Gives the notice text and shows it anew. The text stays the notice's
    // until the next one.
    void announce(const QString &text);
};
