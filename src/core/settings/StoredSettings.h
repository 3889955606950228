#pragma once

#include "core/game/RecordTable.h"

#include <QString>

#include <array>

// Everything Settings.ini keeps, as plain values. A default-made one holds the
// default of every key: what a missing file, section or key gives.
struct StoredSettings
{
    // Position: the window's outer rectangle.
    int left = 500;
    int top = 150;
    int height = 371;
    int width = 800;
    // settings: the panel, the colours (0x00BBGGRR), the points and the records.
    int sizeIndex = 0;
    int fontIndex = 1;
    QString delayFrom = QStringLiteral("1");
    QString delayTo = QStringLiteral("4");
    std::array<QString, 3> soundPaths;
    bool capitals = true;
    bool scrollBars = true;
    int inputTextColour = 0;
    int inputBackColour = 16777215;
    int outputBackColour = 16777215;
    int botColour = 255;
    int playerColour = 684799;
    bool panelShown = true;
    QString timeout = QStringLiteral("20");
    int totalPoints = 0;
    QString dictionary = QStringLiteral("dict");
    RecordTable records;
};
