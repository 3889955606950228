/*
 * Picks the keys that pass by comparing single characters, and repairs the time-out text in place.
 */
#include "core/game/TimingFields.h"

#include "core/platform/Dialogs.h"
#include "core/text/WholeNumber.h"

#include "core/platform/TextField.h"

bool TimingFields::delayCharacterPasses(QChar c)
{
    return c == u'\b' || (c >= u'1' && c <= u'9');
}

bool TimingFields::timeoutCharacterPasses(QChar c)
{
    return c == u'\b' || (c >= u'0' && c <= u'9');
}

void TimingFields::correctTimeout(TextField& field, Dialogs& dialogs)
{
    if (field.text() == QStringLiteral("0"))
        field.setText(QStringLiteral("2"));
    if (field.text().isEmpty())
        field.setText(QStringLiteral("2"));
    // An empty field already holds "2" by now, so convert gets a digit to read. A text of 60
    // becomes 59 after the message; 59 stays.
    if (WholeNumber::convert(field.text()) >= 60) {
        dialogs.showMessage(QStringLiteral("Интервал не должен превышать 59 секунд"));
        field.setText(QStringLiteral("59"));
    }
}
