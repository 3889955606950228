// Saves Settings.ini through the program's own path again and again, alternating
// between two sets of values, until it is killed. The kill trials use it.
#include "core/settings/SettingsFile.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

StoredSettings generation(int number)
{
    StoredSettings settings;
    settings.totalPoints = 1000 + number;
    settings.dictionary = QStringLiteral("словарь-%1").arg(number);
    settings.records.setRecord(5, 3000 + number);
    return settings;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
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
        [[maybe_unused]] ssize_t written = ::write(STDOUT_FILENO, "b", 1);
        if (!SettingsFile::write(path, generation(number)))
            return 1;
        written = ::write(STDOUT_FILENO, "e", 1);
    }
}
