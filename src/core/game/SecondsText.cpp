/*
 * Builds the text by integer division alone; a negative time shows as "0.00".
 */
#include "core/game/SecondsText.h"

QString SecondsText::format(qint64 milliseconds)
{
    const qint64 t = std::max<qint64>(milliseconds, 0);
    const qint64 hundredths = (t % 1000) / 10;
    return QString::number(t / 1000) + u'.' + QStringLiteral("%1").arg(hundredths, 2, 10, QLatin1Char('0'));
}
