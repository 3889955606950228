#pragma once

// An option the player ticks on the panel, read at the moment of use.
class CheckOption
{
public:
    virtual ~CheckOption() = default;
    virtual bool isChecked() const = 0;
};
