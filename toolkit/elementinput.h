#pragma once

// Mouse and key notifications of a constituent element of a control, in the
// units and codes that control code works with: Button and Shift masks,
// positions in twips relative to the element, key codes of the classic
// virtual-key set.

#include "toolkit_export.h"

#include <QObject>
#include <Qt>

class QWidget;

namespace tk {

// Button mask: 1 left, 2 right, 4 middle.
TOOLKIT_EXPORT qint16 MouseButtonMask(Qt::MouseButtons buttons);
// Shift mask: 1 Shift, 2 Ctrl, 4 Alt.
TOOLKIT_EXPORT qint16 ShiftMask(Qt::KeyboardModifiers modifiers);
// The virtual-key code of a Qt key (letters and digits as their upper-case
// character, Enter 13, Space 32, arrows 37-40, F1 112, ...); 0 for keys
// without one.
TOOLKIT_EXPORT qint16 KeyCodeOf(int qtKey);

// Watches one element widget and reports its input as signals. It consumes the
// mouse and key events it reports, so they never travel on to the element's
// parent: an element without connected handlers swallows its input the way a
// window without handlers does. A disabled element reports nothing.
//
// Mouse positions are the event's position in pixels times the element's twips
// per pixel, fractions kept. A click is a left-button press and release on the
// same element with the release inside it; it is reported after the mouseUp.
// A double-click's second press counts as a press like any other. Tab and
// Shift+Tab belong to focus navigation and are neither reported nor consumed.
class TOOLKIT_EXPORT ElementInput : public QObject
{
    Q_OBJECT
public:
    // Installs itself on element (which becomes its parent) and turns on the
    // element's mouse tracking.
    explicit ElementInput(QWidget *element);
    ~ElementInput() override;
    Q_DISABLE_COPY_MOVE(ElementInput)

    QWidget *element() const { return m_element; }

signals:
    void mouseDown(qint16 button, qint16 shift, double x, double y);
    void mouseUp(qint16 button, qint16 shift, double x, double y);
    // button: the buttons held during the move.
    void mouseMove(qint16 button, qint16 shift, double x, double y);
    void click();
    void keyDown(qint16 keyCode, qint16 shift);
    // A key that produces a character; keyAscii is its code (Enter 13, Space 32).
    void keyPress(qint16 keyAscii);
    void keyUp(qint16 keyCode, qint16 shift);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_element;
    bool m_leftPressed = false;
};

} // namespace tk
