#pragma once

#include "ChatText.h"
#include "TestText.h"
#include "ui/chat/Transcript.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStringEncoder>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Types text into a widget key by key, Cyrillic included (QTest::keyClicks takes Latin-1 only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void pressEnter(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

// Replaces the line's text and submits it with Enter.
inline void submit(QLineEdit* input, const QString& text)
{
    input->setText(text);
    pressEnter(input);
}

inline QStringList transcriptLines(const Transcript& transcript)
{
    QStringList lines;
    if (transcript.lineCount() == 0)
        return lines;
    for (QTextBlock block = transcript.document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

// The lines with the timestamp "[hh:nn:ss] " taken off, so that they can be compared.
inline QStringList bodies(const Transcript& transcript)
{
    QStringList lines;
    for (const QString& line : transcriptLines(transcript))
        lines.append(line.startsWith(u'[') ? line.mid(10) : line);
    return lines;
}

inline QTextCharFormat formatAt(const Transcript& transcript, int line, int column)
{
    const QTextBlock block = transcript.document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + column + 1);
    return cursor.charFormat();
}
