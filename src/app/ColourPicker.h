#pragma once

#include <QColor>

#include <optional>

class Dialogs;

// The one colour dialog shared by the five colour labels; it starts from the
// colour it returned last, black before its first use.
class ColourPicker
{
public:
    explicit ColourPicker(Dialogs& dialogs)
        : m_dialogs(dialogs)
    {
    }

    std::optional<QColor> pick();

private:
    Dialogs& m_dialogs;
    QColor m_last = Qt::black;
};
