#pragma once

// Inside Fadewell and its tests, never installed: the working state and the
// constituent parts of one button, which hosts neither see nor need.

#include "QuavButton_c.h"
#include "QuavFace.h"

namespace fadewell {

// A read-only view of one button's state record and constituent parts. It
// lives no longer than the button.
class QuavButtonParts
{
public:
    explicit QuavButtonParts(const QuavButton_c &button) : b(button) {}

    const QuavButtonState &state() const { return b.m; }
    const tk::PicturePanel *pic1() const { return b.Pic1; }
    const tk::PicturePanel *pic2() const { return b.Pic2; }
    const tk::ImageElement *image1() const { return b.Image1; }
    const tk::ImageElement *image2() const { return b.Image2; }
    const tk::TwipLabel *label1() const { return b.Label1; }
    const QTimer *timer1() const { return b.Timer1; }

private:
    const QuavButton_c &b;
};

inline QuavButtonParts Parts(const QuavButton_c &button)
{
    return QuavButtonParts(button);
}

} // namespace fadewell
