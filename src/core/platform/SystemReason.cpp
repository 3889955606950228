/*
 * Maps an errno value to a fixed sentence through one switch, where codes that come to the same
 * thing for the player share a sentence. A value outside the list falls through to a general
 * sentence built around its code. The value comes in as an argument, so a caller must take errno
 * before another call overwrites it.
 */
#include "core/platform/SystemReason.h"

#include <cerrno>
#include <cstring>

QString SystemReason::of(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("Такого файла или папки нет.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Нет прав доступа.");
    case EISDIR:
        return QStringLiteral("Это папка, а не файл.");
    case ENOTDIR:
        return QStringLiteral("Часть пути — не папка.");
    case ENOSPC:
        return QStringLiteral("На диске нет места.");
    // Kept apart from ENOSPC, since a user's quota can run out while the disk still has room.
    case EDQUOT:
        return QStringLiteral("Дисковая квота исчерпана.");
    case EFBIG:
        return QStringLiteral("Файл больше, чем разрешено записать.");
    case EROFS:
        return QStringLiteral("Файловая система только для чтения.");
    case ELOOP:
        return QStringLiteral("В пути слишком много символических ссылок.");
    case ENAMETOOLONG:
        return QStringLiteral("Слишком длинное имя.");
    case EEXIST:
        return QStringLiteral("Такое имя уже занято.");
    case EIO:
        return QStringLiteral("Ошибка ввода-вывода.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Открыто слишком много файлов.");
    case ENOMEM:
        return QStringLiteral("Не хватает памяти.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Файл занят.");
    case EXDEV:
        return QStringLiteral("Файлы на разных файловых системах.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("Устройства нет.");
    // EWOULDBLOCK has the same value on Linux, so a case of its own would not compile.
    case EAGAIN:
        return QStringLiteral("Ресурс временно недоступен.");
    case EINTR:
        return QStringLiteral("Операция прервана.");
    case ESTALE:
        return QStringLiteral("Файл на сетевом диске больше недоступен.");
    default:
        break;
    }
    // A rarer one by its system name, which a search finds in any language.
    const char* name = ::strerrorname_np(error);
    // The name is null for a number the C library does not know: EPIPE is shown by name, 9999 as
    // the number.
    return name ? QStringLiteral("Системная ошибка %1.").arg(QString::fromLatin1(name))
                : QStringLiteral("Системная ошибка %1.").arg(error);
}
