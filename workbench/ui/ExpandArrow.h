#pragma once

#include <QLabel>

// The expand/collapse arrow: a 16 x 16 picture that works as a button. A
// click with the left mouse button presses it (the second click of a
// double-click does not: a double-click presses once), and so do Space and
// Return (the keypad's Enter too) while it has the focus, which Tab gives it
// (a click does not). A screen reader sees a push button named for what a
// press does, "Expand" or "Collapse", with the action press.
class ExpandArrow : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpandArrow)

public:
    explicit ExpandArrow(QWidget *parent = nullptr);

    // Shows the arrow for an expanded window (pointing up, "Collapse") or a
    // compact one (pointing down, "Expand").
    void showExpanded(bool expanded, const QPixmap &picture);

    // Presses the arrow as a click does.
    void press();

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_doubleClicked = false;
};
