#pragma once

#include <QString>

class QWidget;

// The accessible description's change event as AT-SPI defines it, with the new text as its
// value, sent on the accessibility bus connection of Qt's own bridge from the path the bridge
// gives the widget. Qt before 6.8 sends the same event with the object in place of the text,
// which Orca cannot speak; where announcements queue, this is how a line reaches the screen
// reader while the focus stays in the input line.
class DescriptionEvent
{
public:
    // False where no bridge is connected (no screen reader listens).
    static bool send(
        QWidget& widget, const QString& text, const QString& connectionName = QStringLiteral("a11y"));
};
