#pragma once

#include <QString>

// A time in milliseconds as the player sees it: whole seconds, a point and two
// digits of hundredths, cut rather than rounded (3070 gives "3.07").
class SecondsText
{
public:
    static QString format(qint64 milliseconds);
};
