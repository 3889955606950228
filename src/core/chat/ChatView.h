#pragma once

#include "core/chat/ChatLine.h"

#include <QList>

#include <functional>

// Where the chat is written: a history of lines that only grows at its end.
class ChatView
{
public:
    virtual ~ChatView() = default;
    // The text of the last line; empty when nothing has been written yet.
    virtual QString lastLine() const = 0;
    // Adds the line, with its colouring, as the new last line.
    virtual void appendLine(const ChatLine& line) = 0;
    // Adds the lines in order, as one change where the history can make it one.
    virtual void appendLines(const QList<ChatLine>& lines)
    {
        for (const ChatLine& line : lines)
            appendLine(line);
    }
    // Unless the history is the window's active control, shows its end.
    virtual void followEnd() = 0;
    // Calls shown once what has been written is first on screen; a history that is
    // never drawn calls it at once.
    virtual void callWhenShown(std::function<void()> shown) { shown(); }
};
