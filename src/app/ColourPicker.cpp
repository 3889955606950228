/*
 * Asks for a colour; without a choice the remembered one stays.
 */
#include "app/ColourPicker.h"

#include "toolkit/Dialogs.h"

std::optional<QColor> ColourPicker::pick()
{
    const auto colour = m_dialogs.chooseColour(m_last);
    if (colour)
        m_last = *colour;
    return colour;
}
