#include "core/settings/SettingsFile.h"

#include "core/settings/FolderLock.h"
#include "core/settings/IniFile.h"
#include "core/text/WholeNumber.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <limits>
#include <variant>

namespace {

// The three sound paths are one array; their keys name the slot.
struct SoundPath
{
    size_t slot;
};

struct Key
{
    const char16_t* section;
    const char16_t* name;
    // Where the value lives, and so its form: a whole number, a text, a yes/no, a sound path.
    std::variant<int StoredSettings::*, QString StoredSettings::*, bool StoredSettings::*, SoundPath> value;
};

template <typename... Forms> struct Visitor : Forms...
{
    using Forms::operator()...;
};
template <typename... Forms> Visitor(Forms...) -> Visitor<Forms...>;

// The keys in the order in which they are written; "1" to "50", the records, come last.
const Key Keys[] = {
    { u"Position", u"X", &StoredSettings::left },
    { u"Position", u"Y", &StoredSettings::top },
    { u"Position", u"H", &StoredSettings::height },
    { u"Position", u"W", &StoredSettings::width },
    { u"settings", u"size", &StoredSettings::sizeIndex },
    { u"settings", u"font", &StoredSettings::fontIndex },
    { u"settings", u"ottime", &StoredSettings::delayFrom },
    { u"settings", u"dotime", &StoredSettings::delayTo },
    { u"settings", u"sound1", SoundPath { 0 } },
    { u"settings", u"sound2", SoundPath { 1 } },
    { u"settings", u"sound3", SoundPath { 2 } },
    { u"settings", u"big", &StoredSettings::capitals },
    { u"settings", u"bars", &StoredSettings::scrollBars },
    { u"settings", u"inputcolor", &StoredSettings::inputTextColour },
    { u"settings", u"inputfon", &StoredSettings::inputBackColour },
    { u"settings", u"outputfon", &StoredSettings::outputBackColour },
    { u"settings", u"lexicolor", &StoredSettings::botColour },
    { u"settings", u"youcolor", &StoredSettings::playerColour },
    { u"settings", u"arrows", &StoredSettings::panelShown },
    { u"settings", u"timing", &StoredSettings::timeout },
    { u"settings", u"och", &StoredSettings::totalPoints },
    { u"settings", u"dic", &StoredSettings::dictionary },
};

const QString RecordSection = QStringLiteral("settings");
// A record key that is missing reads as this, which is an empty slot.
const QString NoRecordText = QStringLiteral("99999900");

QString text(const char16_t* literal)
{
    return QString::fromUtf16(literal);
}

StoredSettings readKeys(IniFile& ini)
{
    StoredSettings settings;
    const StoredSettings defaults;
    for (const Key& key : Keys) {
        const QString section = text(key.section);
        const QString name = text(key.name);
        std::visit(Visitor {
                       [&](int StoredSettings::*number) {
                           settings.*number = ini.readInteger(section, name, defaults.*number);
                       },
                       [&](QString StoredSettings::*string) {
                           settings.*string = ini.readString(section, name, defaults.*string);
                       },
                       [&](bool StoredSettings::*flag) {
                           settings.*flag = ini.readBool(section, name, defaults.*flag);
                       },
                       [&](SoundPath sound) {
                           settings.soundPaths.at(sound.slot)
                               = ini.readString(section, name, defaults.soundPaths.at(sound.slot));
                       },
                   },
            key.value);
    }
    for (int length = 1; length <= RecordTable::Slots; ++length) {
        const QString stored = ini.readString(RecordSection, QString::number(length), NoRecordText);
        // A hand-edited value that is no whole number reads as an empty slot.
        const auto value = WholeNumber::parse(stored);
        settings.records.setRecord(
            length, value ? *value / SettingsFile::RecordScale : RecordTable::NoRecord);
    }
    return settings;
}

void writeKeys(IniFile& ini, const StoredSettings& settings)
{
    for (const Key& key : Keys) {
        const QString section = text(key.section);
        const QString name = text(key.name);
        std::visit(
            Visitor {
                [&](int StoredSettings::*number) { ini.writeInteger(section, name, settings.*number); },
                [&](QString StoredSettings::*string) { ini.writeString(section, name, settings.*string); },
                [&](bool StoredSettings::*flag) { ini.writeBool(section, name, settings.*flag); },
                [&](SoundPath sound) { ini.writeString(section, name, settings.soundPaths.at(sound.slot)); },
            },
            key.value);
    }
    for (int length = 1; length <= RecordTable::Slots; ++length)
        ini.writeString(RecordSection, QString::number(length),
            QString::number(qint64(settings.records.recordFor(length)) * SettingsFile::RecordScale));
}

// Two copies sharing one file wait this long at most for each other's save.
constexpr std::chrono::milliseconds LockWait(3000);

} // namespace

StoredSettings SettingsFile::read(const QString& path, QString* problem)
{
    IniFile ini(path);
    StoredSettings settings = readKeys(ini);
    if (problem) {
        problem->clear();
        const QString shown = QDir::toNativeSeparators(path);
        const QString aside = QFileInfo(path).fileName() + IniFile::asideSuffix(ini.state());
        // The system's reasons come without a full stop.
        QString reason = ini.reason();
        if (!reason.endsWith(u'.'))
            reason += u'.';
        if (ini.state() == PlayerFile::State::Partial)
            *problem
                = QStringLiteral("%1 could not be read whole. %2 The settings read from it are used; "
                                 "when the game closes, the file is kept as %3 and a new one is written.")
                      .arg(shown, reason, aside);
        else if (ini.state() == PlayerFile::State::Unreadable)
            *problem = QStringLiteral("%1 could not be read. %2 The game starts with the default settings; "
                                      "when it closes, the file is kept as %3 and a new one is written.")
                           .arg(shown, reason, aside);
    }
    return settings;
}

bool SettingsFile::write(const QString& path, const StoredSettings& settings)
{
    IniFile ini(path);
    writeKeys(ini, settings);
    // Written in one step: a failure leaves the old file as it was.
    return ini.close();
}

StoredSettings SettingsFile::merged(
    const StoredSettings& settings, const StoredSettings& atStart, const StoredSettings& found)
{
    StoredSettings result = settings;
    const qint64 won = std::max<qint64>(0, qint64(settings.totalPoints) - atStart.totalPoints);
    result.totalPoints = int(std::clamp<qint64>(
        qint64(found.totalPoints) + won, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    for (int length = 1; length <= RecordTable::Slots; ++length)
        result.records.setRecord(
            length, std::min(settings.records.recordFor(length), found.records.recordFor(length)));
    return result;
}

bool SettingsFile::save(const QString& path, const StoredSettings& settings, const StoredSettings& atStart)
{
    // No other copy saves in between: the file is read again and written under the lock.
    // A copy that holds it too long is not waited for without end; the save goes on.
    const FolderLock lock(QFileInfo(path).absolutePath(), LockWait);
    IniFile ini(path);
    const StoredSettings found = readKeys(ini);
    writeKeys(ini, merged(settings, atStart, found));
    return ini.close();
}
