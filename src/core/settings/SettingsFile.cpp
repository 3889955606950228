#include "core/settings/SettingsFile.h"

#include "core/settings/FolderLock.h"
#include "core/settings/IniFile.h"
#include "core/text/WholeNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <limits>
#include <variant>

#include <cstdio>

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

// A save that could not wait for another copy's: the points it won and its faster
// records, in a file beside the settings ("Settings.ini.pending-<random>"). The next save,
// or the next start, counts it. A save that counts one marks it with the identity of the
// file it writes ("….counted-<identity>") before that file takes its place, and removes it
// after: a mark that names the file in place says the points are in it already, so a kill
// between the two neither loses them nor counts them twice.
const QString PendingInfix = QStringLiteral(".pending-");
const QString CountedInfix = QStringLiteral(".counted-");

struct Pending
{
    QString name; // as found
    QString base; // without its mark
    bool counted = false; // in the settings file already
};

QString folderOf(const QString& path)
{
    return QFileInfo(PlayerFile::followedPath(path)).absolutePath();
}

QList<Pending> pendingSaves(const QString& path)
{
    const quint64 current = PlayerFile::identity(path);
    QList<Pending> found;
    for (const QString& name : PlayerFile::namesBeside(path, PendingInfix)) {
        // One still being written where files cannot be written unnamed, or cut short.
        if (name.contains(PlayerFile::TemporaryInfix))
            continue;
        Pending pending { name, name, false };
        const qsizetype mark = name.indexOf(CountedInfix);
        if (mark >= 0) {
            pending.base = name.left(mark);
            pending.counted
                = current != 0 && name.mid(mark + CountedInfix.size()) == QString::number(current);
        }
        found.append(pending);
    }
    return found;
}

// What the settings file holds, with the pending saves beside it that it does not hold yet.
StoredSettings withPending(StoredSettings settings, const QString& path, const QList<Pending>& pending)
{
    const QString folder = folderOf(path);
    for (const Pending& save : pending) {
        if (save.counted)
            continue;
        IniFile ini(folder + u'/' + save.name);
        const qint64 won = std::max(0, ini.readInteger(RecordSection, QStringLiteral("och"), 0));
        settings.totalPoints
            = int(std::min<qint64>(qint64(settings.totalPoints) + won, std::numeric_limits<int>::max()));
        for (int length = 1; length <= RecordTable::Slots; ++length) {
            const auto value
                = WholeNumber::parse(ini.readString(RecordSection, QString::number(length), NoRecordText));
            if (value)
                settings.records.setRecord(length,
                    std::min(settings.records.recordFor(length), int(*value / SettingsFile::RecordScale)));
        }
    }
    return settings;
}

// Leaves this copy's gains beside the file for the next save; true when there were none
// or they were written.
bool leavePending(const QString& path, const StoredSettings& settings, const StoredSettings& atStart)
{
    const qint64 won = std::max<qint64>(0, qint64(settings.totalPoints) - atStart.totalPoints);
    QByteArray text = "[settings]\noch=" + QByteArray::number(won) + '\n';
    bool faster = false;
    for (int length = 1; length <= RecordTable::Slots; ++length) {
        const int record = settings.records.recordFor(length);
        if (record >= atStart.records.recordFor(length))
            continue;
        faster = true;
        text += QByteArray::number(length) + '='
            + QByteArray::number(qint64(record) * SettingsFile::RecordScale) + '\n';
    }
    if (won == 0 && !faster)
        return true;
    const QString start
        = folderOf(path) + u'/' + QFileInfo(PlayerFile::followedPath(path)).fileName() + PendingInfix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = start + QString::number(QRandomGenerator::system()->generate64(), 36);
        if (PlayerFile::create(name, text))
            return true;
        if (QFileInfo::exists(name))
            continue;
        return false;
    }
    return false;
}

bool renameIn(const QString& folder, const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(folder + u'/' + from).constData(),
               QFile::encodeName(folder + u'/' + to).constData())
        == 0;
}

} // namespace

StoredSettings SettingsFile::read(const QString& path, QString* problem)
{
    IniFile ini(path);
    StoredSettings settings = withPending(readKeys(ini), path, pendingSaves(path));
    if (problem) {
        problem->clear();
        const QString shown = QDir::toNativeSeparators(path);
        // The name the close will keep the file under, numbered when an earlier one is taken.
        const QString aside = PlayerFile::asideName(path, IniFile::asideSuffix(ini.state()));
        // Every reason is a sentence of its own.
        QString reason = ini.reason();
        if (!reason.endsWith(u'.'))
            reason += u'.';
        if (ini.state() == PlayerFile::State::Partial)
            *problem
                = QStringLiteral("%1 удалось прочитать только частично. %2 Игра берет настройки, которые "
                                 "удалось прочитать; при закрытии этот файл будет сохранен под именем %3, "
                                 "а вместо него записан новый.")
                      .arg(shown, reason, aside);
        else if (ini.state() == PlayerFile::State::ForeignLink)
            *problem = QStringLiteral("%1 — символическая ссылка, которую создал другой пользователь (%2). "
                                      "Игра не читает настройки через чужую ссылку и начинает с настроек по "
                                      "умолчанию; при закрытии ссылка будет заменена новым файлом настроек, "
                                      "а то, на что она указывает, останется нетронутым.")
                           .arg(shown, ini.reason());
        else if (ini.state() == PlayerFile::State::Unreadable)
            *problem = QStringLiteral("%1 не удается прочитать. %2 Игра начинает с настроек по умолчанию; "
                                      "при закрытии этот файл будет сохранен под именем %3, а вместо него "
                                      "записан новый.")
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

StoredSettings SettingsFile::merged(const StoredSettings& settings, const StoredSettings& atStart,
    const StoredSettings& found, Position position)
{
    StoredSettings result = settings;
    if (position == Position::Unknown) {
        result.left = found.left;
        result.top = found.top;
    }
    const qint64 won = std::max<qint64>(0, qint64(settings.totalPoints) - atStart.totalPoints);
    result.totalPoints = int(std::clamp<qint64>(
        qint64(found.totalPoints) + won, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    for (int length = 1; length <= RecordTable::Slots; ++length)
        result.records.setRecord(
            length, std::min(settings.records.recordFor(length), found.records.recordFor(length)));
    return result;
}

bool SettingsFile::save(
    const QString& path, const StoredSettings& settings, const StoredSettings& atStart, Position position)
{
    // No other copy saves in between: the file is read again and written under the lock.
    // A copy that holds it and does not get on (stopped, hung) is not waited for without
    // end: this copy's points and records wait beside the file for the next save.
    const FolderLock lock(QFileInfo(path).absolutePath());
    if (lock.busy())
        return leavePending(path, settings, atStart);
    const QString folder = folderOf(path);
    // A pending save that the file in place holds already (a save cut short after it was
    // written) goes: the file keeps its points whatever happens next.
    QList<Pending> pending;
    for (const Pending& save : pendingSaves(path)) {
        if (save.counted)
            QFile::remove(folder + u'/' + save.name);
        else
            pending.append(save);
    }
    IniFile ini(path);
    const StoredSettings found = withPending(readKeys(ini), path, pending);
    // A file that is gone or could not be read holds no place: the defaults are nobody's.
    const bool placeFound
        = ini.state() == PlayerFile::State::Complete || ini.state() == PlayerFile::State::Partial;
    writeKeys(ini, merged(settings, atStart, found, placeFound ? position : Position::Known));
    QList<std::pair<QString, QString>> marked; // the name found, the name marked
    const auto markCounted = [&](quint64 identity) {
        for (const Pending& save : std::as_const(pending)) {
            const QString mark = save.base + CountedInfix + QString::number(identity);
            if (!renameIn(folder, save.name, mark))
                return false;
            marked.append({ save.name, mark });
        }
        return true;
    };
    if (!ini.close(markCounted)) {
        // Not written: each mark goes back to what it was.
        for (const auto& [name, mark] : std::as_const(marked))
            renameIn(folder, mark, name);
        return false;
    }
    // Counted now, in the file in place: the pending saves go, with what saves cut short
    // by a kill left behind.
    for (const auto& [name, mark] : std::as_const(marked))
        QFile::remove(folder + u'/' + mark);
    PlayerFile::removeTemporaries(path);
    return true;
}
