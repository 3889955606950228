// The settings file: whatever a file holds, reading it, writing it and reading it
// again gives the same values; and any value written reads back as it was.
#include "FuzzCheck.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
bool sameSettings(const StoredSettings& a, const StoredSettings& b)
{
    for (int length = 1; length <= RecordTable::Slots; ++length) {
        if (a.records.recordFor(length) != b.records.recordFor(length))
            return false;
    }
    return a.left == b.left && a.top == b.top && a.height == b.height && a.width == b.width
        && a.sizeIndex == b.sizeIndex && a.fontIndex == b.fontIndex && a.delayFrom == b.delayFrom
        && a.delayTo == b.delayTo && a.soundPaths == b.soundPaths && a.capitals == b.capitals
        && a.scrollBars == b.scrollBars && a.inputTextColour == b.inputTextColour
        && a.inputBackColour == b.inputBackColour && a.outputBackColour == b.outputBackColour
        && a.botColour == b.botColour && a.playerColour == b.playerColour && a.panelShown == b.panelShown
        && a.timeout == b.timeout && a.totalPoints == b.totalPoints && a.dictionary == b.dictionary;
}

QString expectedReadBack(QString value)
{
    for (QChar& c : value) {
        if (c == u'\r' || c == u'\n' || c == QChar::Null)
            c = u' ';
    }
    return value.left(IniFile::MaxStringLength);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // In memory where the system has it: every save syncs the file and its folder.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
            ? QStringLiteral("/dev/shm/lexiquester-fuzz-XXXXXX")
            : QDir::tempPath() + QStringLiteral("/lexiquester-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("Settings.ini"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The input as a hand-edited file.
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    const StoredSettings first = SettingsFile::read(path);
    FUZZ_CHECK(SettingsFile::write(path, first));
    FUZZ_CHECK(sameSettings(SettingsFile::read(path), first));

    // The input as a value the player typed, in a file the program made.
    QFile::remove(path);
    StoredSettings typed;
    typed.delayFrom = QString::fromUtf8(bytes);
    typed.soundPaths[1] = QString::fromLatin1(bytes);
    FUZZ_CHECK(SettingsFile::write(path, typed));
    const StoredSettings read = SettingsFile::read(path);
    FUZZ_CHECK(read.delayFrom == expectedReadBack(typed.delayFrom));
    FUZZ_CHECK(read.soundPaths[1] == expectedReadBack(typed.soundPaths[1]));
    const StoredSettings defaults;
    FUZZ_CHECK(read.width == defaults.width && read.totalPoints == defaults.totalPoints);
    return 0;
}
