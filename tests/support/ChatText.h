#pragma once

#include <QString>

// A bot line's text after its timestamp.
inline QString bot(const QString& text)
{
    return QStringLiteral(" <Lexiquester> ") + text;
}
