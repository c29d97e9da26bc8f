#pragma once

#include "Place.h"
#include "activation.h"
#include "windowdescription.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QWidget;

// The command buttons cmd(0) to cmd(3), hosted controls created from the
// window's stored description: 0 HowTo + About, 1 Destination path, 2 Show
// log / Hide log, 3 Exit. The column works without them: a button that
// cannot be created is missing, said once on the error output, and keeps the
// place the description gave it.
class CommandColumn
{
public:
    // Creates the buttons in window; clicked runs with a button's index on
    // each of its Click events.
    CommandColumn(QWidget *window, const tk::Activator &activator, const QString &description,
                  std::function<void(int)> clicked);

    static constexpr int Count = 4;

    // The button cmd(index); nullptr when it could not be created.
    tk::HostedControl *button(int index) const;
    // Where cmd(index) stands, in twips; an all-zero place for another index.
    Place placeOf(int index) const;
    // Lays the buttons out one under another from top, each width wide and
    // as high as it is; returns the bottom of the last.
    int layOut(int top, int width);
    // The description as it stands, for writing back: buttons that could not
    // be created come back as they were stored.
    tk::WindowDescription describe() const;

    // The Destination button's tooltip names the destination.
    void showDestination(const QString &destination);
    // The Show log button's caption names what its next click does.
    void showLogShown(bool shown);

private:
    std::unique_ptr<tk::HostedWindow> m_hosted;
    std::array<Place, Count> m_places{};
};
