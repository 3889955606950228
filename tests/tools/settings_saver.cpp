// Saves Settings.ini through the program's own path, for the trials that kill, slow down
// or race saves:
//   settings_saver SETTINGS.INI              saves again and again, alternating between two
//                                            sets of values, until it is killed;
//   settings_saver SETTINGS.INI GENERATION   one write of that set, and out;
//   settings_saver --save SETTINGS.INI POINTS [--record LENGTH MS] [--slow-sync MS] [--as-nobody]
//                  [--hold]                  one game's save as the game makes it at its end:
//                                            the file read at the start, POINTS won, a record
//                                            set; with --slow-sync each sync of the new file
//                                            first writes "s" and waits; --as-nobody drops to
//                                            the user nobody first; with --hold it writes "r"
//                                            once it has read the file and saves only when a
//                                            byte comes on its input (the game is played).
#include "core/settings/PlayerFile.h"
#include "core/settings/SettingsFile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

StoredSettings generation(int number)
{
    StoredSettings settings;
    settings.totalPoints = 1000 + number;
    settings.dictionary = QStringLiteral("словарь-%1").arg(number);
    settings.records.setRecord(5, 3000 + number);
    return settings;
}

void say(const char* letter)
{
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, letter, 1);
}

int slowSync = 0;

void slowDown(PlayerFile::Sync what)
{
    if (what != PlayerFile::Sync::File)
        return;
    say("s");
    std::this_thread::sleep_for(std::chrono::milliseconds(slowSync));
}

int saveOnce(const QStringList& arguments)
{
    const QString path = arguments.value(2);
    const int points = arguments.value(3).toInt();
    int recordLength = 0;
    int recordTime = 0;
    bool asNobody = false;
    bool hold = false;
    for (qsizetype i = 4; i < arguments.size(); ++i) {
        if (arguments.at(i) == QStringLiteral("--record")) {
            recordLength = arguments.value(i + 1).toInt();
            recordTime = arguments.value(i + 2).toInt();
            i += 2;
        } else if (arguments.at(i) == QStringLiteral("--slow-sync")) {
            slowSync = arguments.value(++i).toInt();
        } else if (arguments.at(i) == QStringLiteral("--as-nobody")) {
            asNobody = true;
        } else if (arguments.at(i) == QStringLiteral("--hold")) {
            hold = true;
        }
    }
    if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        return 3;
    if (slowSync > 0)
        PlayerFile::setSyncHook(slowDown);
    const StoredSettings atStart = SettingsFile::read(path);
    if (hold) {
        say("r");
        char byte = 0;
        if (::read(STDIN_FILENO, &byte, 1) != 1)
            return 4;
    }
    StoredSettings settings = atStart;
    settings.totalPoints += points;
    if (recordLength > 0)
        settings.records.setRecord(recordLength, recordTime);
    say("b");
    const bool saved = SettingsFile::save(path, settings, atStart);
    say("e");
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 4 && arguments.at(1) == QStringLiteral("--save"))
        return saveOnce(arguments);
    if (arguments.size() < 2) {
        QTextStream(stderr) << "usage: settings_saver SETTINGS.INI [GENERATION]\n";
        return 2;
    }
    const QString path = arguments.at(1);
    // With a generation: one save of it, and out (the trials make the expected files so).
    if (arguments.size() >= 3)
        return SettingsFile::write(path, generation(arguments.at(2).toInt())) ? 0 : 1;
    // "b" as a save begins and "e" as it has ended, unbuffered: the trials tell from
    // the last letter whether a kill landed inside a save.
    for (int number = 0;; number = 1 - number) {
        say("b");
        if (!SettingsFile::write(path, generation(number)))
            return 1;
        say("e");
    }
}
