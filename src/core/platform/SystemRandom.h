/*
 * Draws from Qt's global generator, answering 0 itself for an empty range.
 */
#pragma once

#include "core/platform/RandomSource.h"

#include <QRandomGenerator>

class SystemRandom : public RandomSource
{
public:
    quint32 draw(quint32 n) override { return n == 0 ? 0 : QRandomGenerator::global()->bounded(n); }
};
