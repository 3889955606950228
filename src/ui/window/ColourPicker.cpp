/*
 * Opens the dialog on m_last, which changes only when a colour comes back.
 */
#include "ui/window/ColourPicker.h"

#include "core/platform/Dialogs.h"

std::optional<int> ColourPicker::pick()
{
    const auto colour = m_dialogs.chooseColour(m_last);
    if (colour)
        m_last = *colour;
    return colour;
}
