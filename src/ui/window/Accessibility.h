#pragma once

// What assistive technology reads of the window: the main window is announced as
// a window (a plain top-level widget would be an anonymous filler), and the colour
// labels as buttons that it can press.
class Accessibility
{
public:
    static void install();
};
