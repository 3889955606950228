#pragma once

#include <QPalette>

// The colours of the window as its layout gives them, whatever the desktop's palette: silver
// window and buttons, black text, white fields, for every control that does not set its own
// (the chat, the input line and the colour labels set theirs). Set on the window, it leaves
// a dark desktop theme no way to put white text on the silver panel or on a white swatch.
class LayoutPalette
{
public:
    static QPalette palette();
};
