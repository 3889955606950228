/*
 * Saves the application font before replacing it, so nested instances must end in reverse order.
 */
#include "ui/window/ScopedApplicationFont.h"

#include <QApplication>

ScopedApplicationFont::ScopedApplicationFont(const QFont& font)
    : m_previous(QApplication::font())
{
    QApplication::setFont(font);
}

ScopedApplicationFont::~ScopedApplicationFont()
{
    QApplication::setFont(m_previous);
}
