#pragma once

#include "core/platform/Failure.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <functional>

// Text as the tests write it into the game's files, and failures as they read them.

inline QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// The message of the Failure the step throws; empty when it throws none.
inline QString failureOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Failure& failure) {
        return failure.message();
    }
    return {};
}

// The file a fresh program writes at its first shutdown, for a window at (x, y).
inline QString defaultSettingsFile(int x, int y)
{
    QString text = QStringLiteral("[Position]\nX=%1\nY=%2\nH=450\nW=800\n[settings]\n").arg(x).arg(y);
    text += QStringLiteral("size=0\nfont=1\nottime=1\ndotime=4\nsound1=\nsound2=\nsound3=\nbig=1\nbars=1\n"
                           "inputcolor=0\ninputfon=16777215\noutputfon=16777215\nlexicolor=255\n"
                           "youcolor=684799\narrows=1\ntiming=20\noch=0\ndic=dict\n");
    for (int k = 1; k <= 50; ++k)
        text += QStringLiteral("%1=99999500\n").arg(k);
    return text;
}
