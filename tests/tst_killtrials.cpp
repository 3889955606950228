#include "core/settings/SettingsFile.h"
#include "core/settings/StoredSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#ifndef SETTINGS_SAVER
#error "SETTINGS_SAVER names the saving tool"
#endif

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool runSaver(const QStringList& arguments)
{
    QProcess saver;
    saver.start(QStringLiteral(SETTINGS_SAVER), arguments);
    return saver.waitForFinished(60000) && saver.exitStatus() == QProcess::NormalExit
        && saver.exitCode() == 0;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

constexpr uid_t Nobody = 65534;

// A folder of the user nobody's inside the test's own.
bool giveToNobody(const QString& root, const QString& folder)
{
    return ::chmod(QFile::encodeName(root).constData(), 0755) == 0
        && ::chown(QFile::encodeName(folder).constData(), Nobody, Nobody) == 0;
}

// The environment of a traced saver: LeakSanitizer, in the sanitizer build, cannot run under
// ptrace and would end the saver with its own error.
QProcessEnvironment tracedEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        sanitizer.isEmpty() ? QStringLiteral("detect_leaks=0")
                            : sanitizer + QStringLiteral(":detect_leaks=0"));
    return environment;
}

// Without strace the trials cannot run: skipped under plain make test, a failure where the run
// requires every tool (.ci/run).
#define REQUIRE_STRACE(strace)                                                                               \
    do {                                                                                                     \
        if ((strace).isEmpty()) {                                                                            \
            if (qEnvironmentVariableIsSet("LEXIQUESTER_E2E_REQUIRED"))                                       \
                QFAIL("strace is needed (make deps-test installs it), and leave to trace");                  \
            QSKIP("strace is needed (make deps-test installs it), and leave to trace");                      \
        }                                                                                                    \
    } while (false)

// strace, where it may trace a program here (a container may forbid ptrace); empty otherwise.
QString usableStrace()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return {};
    QProcess trial;
    trial.start(strace,
        { QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
            QStringLiteral("/bin/true") });
    return trial.waitForFinished(30000) && trial.exitStatus() == QProcess::NormalExit && trial.exitCode() == 0
        ? strace
        : QString();
}

// One system call of a trace written by strace: its name, and the line.
struct Call
{
    QString name;
    QString line;
};

QList<Call> callsOf(const QString& log)
{
    static const QRegularExpression callLine(QStringLiteral("^([a-z0-9_]+)\\("));
    QList<Call> calls;
    for (const QString& line : QString::fromUtf8(readAll(log)).split(u'\n')) {
        const QRegularExpressionMatch match = callLine.match(line);
        if (match.hasMatch())
            calls.append({ match.captured(1), line });
    }
    return calls;
}

// The saver's marks on its output around the save: "b" before it, "e" after it.
qsizetype markAt(const QList<Call>& calls, char mark)
{
    const QString written = QStringLiteral(", \"%1\", 1)").arg(QLatin1Char(mark));
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls.at(i).name == QStringLiteral("write")
            && calls.at(i).line.startsWith(QStringLiteral("write(1")) && calls.at(i).line.contains(written))
            return i;
    }
    return -1;
}

int pointsIn(const QString& path)
{
    return SettingsFile::read(path).totalPoints;
}

// A save of the saver as the game makes it at its end: started, holding after reading the
// file until released.
struct HeldSave
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray said;

    bool start(const QStringList& arguments)
    {
        process->start(QStringLiteral(SETTINGS_SAVER), arguments);
        return process->waitForStarted(10000) && waitFor('r');
    }
    bool waitFor(char letter, int milliseconds = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!said.contains(letter) && waited.elapsed() < milliseconds) {
            process->waitForReadyRead(100);
            said += process->readAllStandardOutput();
        }
        return said.contains(letter);
    }
    void release() { process->write("g"); }
    bool saved()
    {
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(60000);
        return process->state() == QProcess::NotRunning && process->exitStatus() == QProcess::NormalExit
            && process->exitCode() == 0;
    }
};
} // namespace

// A save killed at any moment leaves the old file or the new one, complete, never a
// part of one: the program is killed in the middle of saving a large file, again and
// again, and each time the file must be one of the complete versions.
class TestKillTrials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledSaveLeavesACompleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        // Keys of other programs' sections are kept by every save, so they make the
        // file large enough (about 4 MB) for kills to land inside its writing.
        QByteArray seed = "[journal]\n";
        for (int i = 0; i < 60000; ++i)
            seed += "entry" + QByteArray::number(i) + "=" + QByteArray(50, 'x') + "\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(seed), seed.size());
        }
        // The complete versions: the seed as it was, and the saver's two generations.
        QList<QByteArray> complete { seed };
        for (int generation = 0; generation < 2; ++generation) {
            const QString expected = dir.filePath(QStringLiteral("expected%1.ini").arg(generation));
            QVERIFY(copyFile(path, expected));
            QVERIFY(runSaver({ expected, QString::number(generation) }));
            complete.append(readAll(expected));
            QFile::remove(expected);
        }
        QVERIFY(complete.at(1) != complete.at(2));

        const quint32 seedValue = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seedValue);
        QRandomGenerator random(seedValue);
        constexpr int Trials = 200;
        int killedWhileWriting = 0;
        for (int trial = 0; trial < Trials; ++trial) {
            QProcess saver;
            saver.start(QStringLiteral(SETTINGS_SAVER), { path });
            QVERIFY(saver.waitForStarted(10000));
            QTest::qSleep(int(random.bounded(60)));
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));
            QVERIFY2(saver.exitStatus() == QProcess::CrashExit, "the saver ended before it was killed");

            const QByteArray now = readAll(path);
            QVERIFY2(complete.contains(now),
                qPrintable(QStringLiteral("trial %1: Settings.ini is no complete version (%2 bytes)")
                               .arg(trial)
                               .arg(now.size())));
            if (saver.readAllStandardOutput().endsWith('b'))
                ++killedWhileWriting;
            // Where the system has no unnamed temporary files, a kill leaves the unfinished copy.
            for (const QString& name : QDir(dir.path()).entryList({ QStringLiteral("Settings.ini.*") }))
                QFile::remove(dir.filePath(name));
        }
        qInfo("%d of %d kills landed while a save was being written", killedWhileWriting, Trials);
        // Most of the saver's life is writing: a run where few kills landed there proves little.
        QVERIFY2(killedWhileWriting >= Trials / 4, qPrintable(QString::number(killedWhileWriting)));
    }

    // Two copies open at once close in either order, one of them with its disk slowed down
    // (each sync of its new file waits 5 s): the other waits for it while it lives, then
    // takes its save in; nothing is lost and nothing is left beside the file.
    void twoCopiesWithASlowedSync_data()
    {
        QTest::addColumn<bool>("slowedFirst");
        QTest::newRow("the slowed copy closes first") << true;
        QTest::newRow("the slowed copy closes second") << false;
    }

    void twoCopiesWithASlowedSync()
    {
        QFETCH(bool, slowedFirst);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        QVERIFY(writeFile(path, "[settings]\noch=100\n3=750000\n4=750000\n"));
        HeldSave slowed;
        HeldSave quick;
        QVERIFY(slowed.start({ QStringLiteral("--save"), path, QStringLiteral("4"),
            QStringLiteral("--record"), QStringLiteral("3"), QStringLiteral("900"),
            QStringLiteral("--slow-sync"), QStringLiteral("5000"), QStringLiteral("--hold") }));
        QVERIFY(quick.start({ QStringLiteral("--save"), path, QStringLiteral("6"), QStringLiteral("--record"),
            QStringLiteral("4"), QStringLiteral("800"), QStringLiteral("--hold") }));
        if (slowedFirst) {
            slowed.release();
            // It holds the folder's lock while its sync waits.
            QVERIFY(slowed.waitFor('s'));
            quick.release();
        } else {
            quick.release();
            QVERIFY(quick.saved());
            slowed.release();
        }
        QVERIFY(slowed.saved());
        QVERIFY(quick.saved());
        const StoredSettings found = SettingsFile::read(path);
        QCOMPARE(found.totalPoints, 110);
        QCOMPARE(found.records.recordFor(3), 900);
        QCOMPARE(found.records.recordFor(4), 800);
        QCOMPARE(entries(dir.path()), QStringList { QStringLiteral("Settings.ini") });
    }

    // A save killed before each of its system calls in turn (strace stops the saver there
    // with SIGKILL): Settings.ini is there at every instant, old or new and complete; the
    // next save finds every point once (none lost, none counted twice), and what the killed
    // save left behind (a temporary file, a second name) is gone after it.
    void aSaveKilledAtEverySystemCall_data()
    {
        QTest::addColumn<QByteArray>("old");
        // 0: the player's file; 1: the player's own of mode 000; 2: another user's the player
        // may not read (and, the kernel's protected hard links on, may not give a second name).
        QTest::addColumn<int>("unreadable");
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<int>("newPoints");
        QTest::newRow("a save over the file")
            << QByteArray("[settings]\noch=100\n") << 0 << QByteArray() << 105;
        QTest::newRow("a save that keeps the player's mode-000 file aside")
            << QByteArray("[settings]\noch=100\n") << 1 << QByteArray() << 5;
        QTest::newRow("a save that keeps another user's file aside")
            << QByteArray("[settings]\noch=100\n") << 2 << QByteArray() << 5;
        QTest::newRow("a save that takes in another copy's pending points")
            << QByteArray("[settings]\noch=100\n") << 0 << QByteArray("[settings]\noch=7\n3=500000\n") << 112;
    }

    void aSaveKilledAtEverySystemCall()
    {
        QFETCH(QByteArray, old);
        QFETCH(int, unreadable);
        QFETCH(QByteArray, pending);
        QFETCH(int, newPoints);
        const QString strace = usableStrace();
        REQUIRE_STRACE(strace);
        if (unreadable && ::geteuid() != 0)
            QSKIP("a file the player cannot read is made as root, for the user nobody");
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("game"));
        const QString path = folder + QStringLiteral("/Settings.ini");
        const QString pendingName = QStringLiteral("Settings.ini.pending-trial");
        const QStringList saverOptions
            = unreadable ? QStringList { QStringLiteral("--as-nobody") } : QStringList();
        // The points the next save finds when the killed one did not get its file in place.
        const int keptPoints = unreadable ? 0 : 100 + (pending.isEmpty() ? 0 : 7);
        const auto prepare = [&] {
            QDir(folder).removeRecursively();
            if (!QDir().mkpath(folder) || !writeFile(path, old))
                return false;
            if (!pending.isEmpty()
                && (!writeFile(folder + u'/' + pendingName, pending)
                    || !writeFile(folder + QStringLiteral("/Settings.ini.tmp-left"), "half")))
                return false;
            if (unreadable) {
                const uid_t owner = unreadable == 1 ? Nobody : 0;
                return giveToNobody(root.path(), folder)
                    && ::chown(QFile::encodeName(path).constData(), owner, owner) == 0
                    && ::chmod(QFile::encodeName(path).constData(), unreadable == 1 ? 0 : 0600) == 0;
            }
            return true;
        };
        const QStringList save
            = QStringList { SETTINGS_SAVER, QStringLiteral("--save"), path, QStringLiteral("5") }
            + saverOptions;

        // The save once whole, its system calls written down.
        QVERIFY(prepare());
        const QString log = root.filePath(QStringLiteral("save.log"));
        {
            QProcess traced;
            traced.setProcessEnvironment(tracedEnvironment());
            traced.start(strace,
                QStringList { QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-o"), log }
                    + save);
            QVERIFY(traced.waitForFinished(60000));
            QCOMPARE(traced.exitCode(), 0);
            QCOMPARE(traced.readAllStandardOutput(), QByteArray("be"));
        }
        const QByteArray written = readAll(path);
        QCOMPARE(pointsIn(path), newPoints);
        const QList<Call> calls = callsOf(log);
        const qsizetype begin = markAt(calls, 'b');
        const qsizetype end = markAt(calls, 'e');
        QVERIFY(begin >= 0 && end > begin + 10);

        // Then killed before each of them: the call is the n-th of its name since the start.
        QHash<QString, int> seen;
        for (qsizetype i = 0; i <= begin; ++i)
            ++seen[calls.at(i).name];
        int replacedAt = 0;
        for (qsizetype i = begin + 1; i < end; ++i) {
            const Call& call = calls.at(i);
            const int nth = ++seen[call.name];
            QVERIFY(prepare());
            QProcess killed;
            killed.setProcessEnvironment(tracedEnvironment());
            killed.start(strace,
                QStringList { QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("-e"), QStringLiteral("trace=") + call.name, QStringLiteral("-e"),
                    QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(call.name).arg(nth) }
                    + save);
            QVERIFY(killed.waitForFinished(60000));
            const QString step = QStringLiteral("killed at %1: %2").arg(i - begin).arg(call.line);
            QVERIFY2(killed.readAllStandardOutput() == "b",
                qPrintable(step + QStringLiteral(": not inside the save")));

            struct stat info
            {
            };
            QVERIFY2(::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode),
                qPrintable(step + QStringLiteral(": no Settings.ini")));
            const QByteArray now = readAll(path);
            QVERIFY2(
                now == old || now == written, qPrintable(step + QStringLiteral(": no complete version")));
            if (now == written)
                ++replacedAt;

            // The next game's save, with no points of its own.
            QVERIFY2(
                runSaver(QStringList { QStringLiteral("--save"), path, QStringLiteral("0") } + saverOptions),
                qPrintable(step));
            QVERIFY2(pointsIn(path) == (now == written ? newPoints : keptPoints),
                qPrintable(step + QStringLiteral(": %1 points").arg(pointsIn(path))));
            if (!pending.isEmpty())
                QVERIFY2(SettingsFile::read(path).records.recordFor(3) == 1000, qPrintable(step));
            QStringList expected { QStringLiteral("Settings.ini") };
            QString keptAs = QStringLiteral("Settings.ini.unreadable");
            // Killed between the new file's taking the aside name and the swap of the two
            // names, another user's file leaves a complete copy of the new one there: the old
            // file is kept under the next name.
            if (unreadable == 2 && readAll(folder + QStringLiteral("/Settings.ini.unreadable")) == written) {
                expected.append(keptAs);
                keptAs += QStringLiteral("-2");
            }
            if (unreadable)
                expected.append(keptAs);
            QVERIFY2(entries(folder) == expected, qPrintable(step + u' ' + entries(folder).join(u' ')));
            if (unreadable) {
                QCOMPARE(readAll(folder + u'/' + keptAs), old);
                QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
                QCOMPARE(int(info.st_mode & 0777), 0600);
                QCOMPARE(info.st_uid, Nobody);
            }
        }
        qInfo("%lld system calls, the new file in place from the kill before call %lld on",
            qint64(end - begin - 1), qint64(end - begin - replacedAt));
        QVERIFY(replacedAt > 0 && replacedAt < end - begin - 1);
    }

    // The new file reaches the disk before it takes the old one's place, and its name with
    // the folder after: each sync is there, on what it must sync, in that order.
    void theFileAndTheFolderAreSynced()
    {
        const QString strace = usableStrace();
        REQUIRE_STRACE(strace);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        QVERIFY(writeFile(path, "[settings]\noch=100\n"));
        const QString log = dir.filePath(QStringLiteral("save.log"));
        QProcess traced;
        traced.setProcessEnvironment(tracedEnvironment());
        traced.start(strace,
            { QStringLiteral("-qq"), QStringLiteral("-o"), log, QStringLiteral("-e"),
                QStringLiteral("trace=write,fsync,fdatasync,renameat,renameat2,rename"), SETTINGS_SAVER,
                QStringLiteral("--save"), path, QStringLiteral("1") });
        QVERIFY(traced.waitForFinished(60000));
        QCOMPARE(traced.exitCode(), 0);
        const QList<Call> calls = callsOf(log);
        static const QRegularExpression contentWrite(QStringLiteral("^write\\((\\d+), \"\\[settings\\]"));
        static const QRegularExpression replacing(QStringLiteral(
            "^renameat2?\\((\\d+), \"Settings\\.ini\\.tmp-[^\"]+\", \\d+, \"Settings\\.ini\""));
        qsizetype wroteAt = -1;
        qsizetype renamedAt = -1;
        QString file;
        QString folder;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const QRegularExpressionMatch content = contentWrite.match(calls.at(i).line);
            if (content.hasMatch() && wroteAt < 0) {
                wroteAt = i;
                file = content.captured(1);
            }
            const QRegularExpressionMatch rename = replacing.match(calls.at(i).line);
            if (rename.hasMatch()) {
                renamedAt = i;
                folder = rename.captured(1);
            }
        }
        QVERIFY(wroteAt >= 0 && renamedAt > wroteAt);
        const auto syncedBetween = [&](const QString& fd, qsizetype from, qsizetype to) {
            for (qsizetype i = from + 1; i < to; ++i) {
                if (calls.at(i).line.startsWith(QStringLiteral("fsync(%1)").arg(fd)))
                    return true;
            }
            return false;
        };
        QVERIFY2(
            syncedBetween(file, wroteAt, renamedAt), "the new file is not synced before it takes its place");
        QVERIFY2(syncedBetween(folder, renamedAt, calls.size()), "the folder is not synced after the rename");
    }
};

QTEST_GUILESS_MAIN(TestKillTrials)
#include "tst_killtrials.moc"
