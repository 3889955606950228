#pragma once

#include "core/platform/CheckOption.h"

#include <QAbstractButton>

// A check box as the game's rules read it.
class CheckBoxOption : public CheckOption
{
public:
    explicit CheckBoxOption(const QAbstractButton& box)
        : m_box(box)
    {
    }
    bool isChecked() const override { return m_box.isChecked(); }

private:
    const QAbstractButton& m_box;
};
