#pragma once

#include <QtGlobal>

// Uniform random draws: an integer from 0 to n - 1, and 0 when n is 0.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual quint32 draw(quint32 n) = 0;
};
