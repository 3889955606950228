#pragma once

#include "core/chat/ChatLine.h"
#include "core/chat/ChatView.h"

#include <QList>
#include <QStringList>

// The chat as a list of lines, with how each was coloured.
class FakeChatView : public ChatView
{
public:
    QString lastLine() const override { return lines.isEmpty() ? QString() : lines.constLast().text; }
    void appendLine(const ChatLine& line) override { lines.append(line); }
    void followEnd() override { ++followEnds; }

    QStringList texts() const
    {
        QStringList all;
        for (const ChatLine& line : lines)
            all.append(line.text);
        return all;
    }
    // The lines with the timestamp "[hh:nn:ss]" taken off, so that they can be compared.
    QStringList bodies() const
    {
        QStringList all;
        for (const ChatLine& line : lines)
            all.append(line.text.startsWith(u'[') ? line.text.mid(10) : line.text);
        return all;
    }

    QList<ChatLine> lines;
    int followEnds = 0;
};
