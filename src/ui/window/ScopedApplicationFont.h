#pragma once

#include <QFont>

// Makes a font the application's default while a window is built, and puts the
// previous one back when it goes. A line edit lays out its text once with the default
// font before it takes its parent's; with the window's font as the default, building
// the window loads no face it never shows (the platform's sans serif, regular and bold,
// with its fallbacks: an eighth of the work before the first frame).
class ScopedApplicationFont
{
public:
    explicit ScopedApplicationFont(const QFont& font);
    ~ScopedApplicationFont();

    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;

private:
    QFont m_previous;
};
