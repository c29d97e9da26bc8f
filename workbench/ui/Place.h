#pragma once

// A control's place in twips.
struct Place
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Place &, const Place &) = default;
};
