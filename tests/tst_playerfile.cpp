#include "core/settings/FolderLock.h"
#include "core/settings/IniFile.h"
#include "core/settings/PlayerFile.h"
#include "core/settings/SettingsFile.h"
#include "core/settings/StoredSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

bool makeLink(const QString& target, const QString& link, uid_t owner)
{
    const QByteArray native = QFile::encodeName(link);
    return ::symlink(QFile::encodeName(target).constData(), native.constData()) == 0
        && (owner == ::geteuid() || ::lchown(native.constData(), owner, owner) == 0);
}

QString linkTarget(const QString& link)
{
    return QFileInfo(link).isSymLink() ? QFile::symLinkTarget(link) : QString();
}

// Runs the function as the user "nobody" in a child process; true when it returned true.
template <typename Function> bool asNobody(Function function)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
            _exit(3);
        _exit(function() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

StoredSettings withPoints(int total)
{
    StoredSettings settings;
    settings.totalPoints = total;
    return settings;
}

} // namespace

// The settings file as the player's own: links in its place, a second copy of the game
// saving into it, and files that cannot be read whole.
class TestPlayerFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString folder() const { return m_root.path() + QStringLiteral("/game"); }
    QString settings() const { return folder() + QStringLiteral("/Settings.ini"); }

private Q_SLOTS:
    void init()
    {
        QDir(folder()).removeRecursively();
        QDir(m_root.path() + QStringLiteral("/elsewhere")).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(QDir().mkpath(m_root.path() + QStringLiteral("/elsewhere")));
    }

    // A link the player owns is followed (a dotfiles repository), a link someone else
    // owns is replaced, its target untouched, and never read through either.
    void linksInThePlaceOfTheFile_data()
    {
        QTest::addColumn<bool>("playersLink");
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("the player's link to a file of the player's") << true << true;
        QTest::newRow("the player's link to a missing path") << true << false;
        QTest::newRow("another user's link to a file of the player's") << false << true;
        QTest::newRow("another user's link to a missing path") << false << false;
    }

    void linksInThePlaceOfTheFile()
    {
        QFETCH(bool, playersLink);
        QFETCH(bool, targetExists);
        if (!playersLink && ::geteuid() != 0)
            QSKIP("a link of another user needs root to be made");
        const QString target = m_root.path() + QStringLiteral("/elsewhere/profile");
        const QByteArray profile("export SECRET=1\n[settings]\nog=1\n");
        if (targetExists)
            QVERIFY(writeFile(target, profile));
        QVERIFY(makeLink(target, settings(), playersLink ? ::geteuid() : Nobody));

        // Someone else's link is told at the start, once: the save replaces it.
        QString problem;
        SettingsFile::read(settings(), &problem);
        QCOMPARE(problem,
            playersLink
                ? QString()
                : QStringLiteral("%1 — символическая ссылка, которую создал другой пользователь (nobody). "
                                 "Игра не читает настройки через чужую ссылку и начинает с настроек по "
                                 "умолчанию; при закрытии ссылка будет заменена новым файлом настроек, "
                                 "а то, на что она указывает, останется нетронутым.")
                      .arg(settings()));
        StoredSettings stored = withPoints(12);
        QVERIFY(SettingsFile::save(settings(), stored, StoredSettings {}));
        SettingsFile::read(settings(), &problem);
        QCOMPARE(problem, QString());
        if (playersLink) {
            QCOMPARE(linkTarget(settings()), target);
            const QByteArray written = readFile(target);
            QVERIFY(written.contains("\noch=12\n"));
            QCOMPARE(written.startsWith("export SECRET=1\n"), targetExists);
        } else {
            // The link itself is replaced by the new file; what it pointed to is as it was.
            QVERIFY(!QFileInfo(settings()).isSymLink());
            QCOMPARE(QFileInfo::exists(target), targetExists);
            if (targetExists)
                QCOMPARE(readFile(target), profile);
            const QByteArray written = readFile(settings());
            QVERIFY(written.contains("\noch=12\n"));
            // Nothing of the target's text leaks into the new file.
            QVERIFY(!written.contains("SECRET"));
        }
        QCOMPARE(entries(folder()), QStringList { QStringLiteral("Settings.ini") });
    }

    // Another user's link is not followed even by root: a stand-in for /etc/passwd stays.
    void rootDoesNotWriteThroughAPlantedLink()
    {
        if (::geteuid() != 0)
            QSKIP("needs root");
        const QString passwd = m_root.path() + QStringLiteral("/elsewhere/passwd");
        QVERIFY(writeFile(passwd, "root:x:0:0:root:/root:/bin/bash\n"));
        QVERIFY(::chmod(QFile::encodeName(m_root.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 01777) == 0);
        QVERIFY(asNobody([&] {
            return ::symlink(QFile::encodeName(passwd).constData(), QFile::encodeName(settings()).constData())
                == 0;
        }));
        QVERIFY(SettingsFile::save(settings(), withPoints(3), StoredSettings {}));
        QCOMPARE(readFile(passwd), QByteArray("root:x:0:0:root:/root:/bin/bash\n"));
        QVERIFY(!QFileInfo(settings()).isSymLink());
    }

    // Two copies each won 4 points from a total of 100: the file ends at 108, in either
    // order, and each record is the faster one; the other values are the last copy's.
    void twoCopiesAddTheirPoints_data()
    {
        QTest::addColumn<bool>("firstClosesFirst");
        QTest::newRow("the first copy closes first") << true;
        QTest::newRow("the second copy closes first") << false;
    }

    void twoCopiesAddTheirPoints()
    {
        QFETCH(bool, firstClosesFirst);
        StoredSettings start = withPoints(100);
        start.records.setRecord(3, 900);
        start.records.setRecord(4, 1500);
        QVERIFY(SettingsFile::write(settings(), start));
        const StoredSettings atStart = SettingsFile::read(settings());

        StoredSettings first = atStart;
        first.totalPoints = 104;
        first.records.setRecord(3, 700);
        first.dictionary = QStringLiteral("first");
        StoredSettings second = atStart;
        second.totalPoints = 104;
        second.records.setRecord(4, 1200);
        second.records.setRecord(5, 2000);
        second.dictionary = QStringLiteral("second");
        if (firstClosesFirst) {
            QVERIFY(SettingsFile::save(settings(), first, atStart));
            QVERIFY(SettingsFile::save(settings(), second, atStart));
        } else {
            QVERIFY(SettingsFile::save(settings(), second, atStart));
            QVERIFY(SettingsFile::save(settings(), first, atStart));
        }
        const StoredSettings found = SettingsFile::read(settings());
        QCOMPARE(found.totalPoints, 108);
        QCOMPARE(found.records.recordFor(3), 700);
        QCOMPARE(found.records.recordFor(4), 1200);
        QCOMPARE(found.records.recordFor(5), 2000);
        QCOMPARE(found.records.recordFor(6), RecordTable::NoRecord);
        QCOMPARE(found.dictionary, firstClosesFirst ? QStringLiteral("second") : QStringLiteral("first"));
    }

    void theMergeNeverGoesBackwards_data()
    {
        QTest::addColumn<int>("atStart");
        QTest::addColumn<int>("mine");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("expected");
        constexpr int most = std::numeric_limits<int>::max();
        QTest::newRow("nothing won, more found") << 100 << 100 << 150 << 150;
        QTest::newRow("won, the file was removed meanwhile") << 100 << 110 << 0 << 10;
        QTest::newRow("the total stops at the largest number") << 10 << most << most - 5 << most;
        QTest::newRow("a total lower than at start adds nothing") << 100 << 90 << 100 << 100;
    }

    void theMergeNeverGoesBackwards()
    {
        QFETCH(int, atStart);
        QFETCH(int, mine);
        QFETCH(int, found);
        QFETCH(int, expected);
        QCOMPARE(SettingsFile::merged(withPoints(mine), withPoints(atStart), withPoints(found)).totalPoints,
            expected);
    }

    // A copy that cannot tell where its window is (Wayland) writes back the place it read at
    // start; a place another copy saved meanwhile stays instead.
    void theWindowsPlaceIsKeptWhereThisCopyDoesNotKnowIt_data()
    {
        QTest::addColumn<SettingsFile::Position>("position");
        QTest::addColumn<QString>("meanwhile"); // what another copy did to the file
        QTest::addColumn<QPoint>("expected");
        using P = SettingsFile::Position;
        QTest::newRow("known: this copy's place") << P::Known << "moved" << QPoint(50, 60);
        QTest::newRow("unknown: the other copy's new place") << P::Unknown << "moved" << QPoint(300, 400);
        QTest::newRow("unknown, nothing saved meanwhile") << P::Unknown << "nothing" << QPoint(10, 20);
        QTest::newRow("unknown, the file removed meanwhile") << P::Unknown << "removed" << QPoint(10, 20);
    }

    void theWindowsPlaceIsKeptWhereThisCopyDoesNotKnowIt()
    {
        QFETCH(SettingsFile::Position, position);
        QFETCH(QString, meanwhile);
        QFETCH(QPoint, expected);
        StoredSettings start;
        start.left = 10;
        start.top = 20;
        QVERIFY(SettingsFile::write(settings(), start));
        const StoredSettings atStart = SettingsFile::read(settings());

        if (meanwhile == QStringLiteral("moved")) {
            StoredSettings other = atStart;
            other.left = 300;
            other.top = 400;
            QVERIFY(SettingsFile::save(settings(), other, atStart));
        } else if (meanwhile == QStringLiteral("removed")) {
            QVERIFY(QFile::remove(settings()));
        }

        // This copy's own values: where it knows its place, a new one; else the one read at start.
        StoredSettings mine = atStart;
        if (position == SettingsFile::Position::Known) {
            mine.left = 50;
            mine.top = 60;
        }
        mine.width = 900;
        mine.totalPoints = 5;
        QVERIFY(SettingsFile::save(settings(), mine, atStart, position));
        const StoredSettings found = SettingsFile::read(settings());
        QCOMPARE(QPoint(found.left, found.top), expected);
        QCOMPARE(found.width, 900);
        QCOMPARE(found.totalPoints, 5);
    }

    // A save waits for another copy's save to end, and no file appears beside the settings
    // for the lock.
    void aSaveWaitsForTheOtherCopy()
    {
        QVERIFY(SettingsFile::write(settings(), withPoints(100)));
        std::future<bool> saved;
        {
            const FolderLock other(folder(), std::chrono::milliseconds(0));
            QVERIFY(other.locked());
            const FolderLock third(folder(), std::chrono::milliseconds(0));
            QVERIFY(!third.locked());
            saved = std::async(std::launch::async,
                [this] { return SettingsFile::save(settings(), withPoints(105), withPoints(100)); });
            // While the other copy holds the lock, it saves its own points.
            QVERIFY(SettingsFile::write(settings(), withPoints(120)));
        }
        QVERIFY(saved.get());
        QCOMPARE(SettingsFile::read(settings()).totalPoints, 125);
        QCOMPARE(entries(folder()), QStringList { QStringLiteral("Settings.ini") });
    }

    // A copy stopped (SIGSTOP) while it holds the lock is not waited for: the save ends
    // within 5 s, its points and records wait beside the file, the next start shows them,
    // and the next save takes them in, once.
    void aStoppedHolderIsNotWaitedFor()
    {
        StoredSettings start = withPoints(125);
        start.records.setRecord(4, 1500);
        QVERIFY(SettingsFile::write(settings(), start));
        const pid_t holder = fork();
        if (holder == 0) {
            const FolderLock lock(folder(), std::chrono::milliseconds(0));
            if (!lock.locked())
                _exit(1);
            ::raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(holder, &status, WUNTRACED), holder);
        QVERIFY(WIFSTOPPED(status));

        StoredSettings mine = start;
        mine.totalPoints = 130;
        mine.records.setRecord(4, 1100);
        QElapsedTimer took;
        took.start();
        QVERIFY(SettingsFile::save(settings(), mine, start));
        QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(SettingsFile::read(settings()).totalPoints, 130);
        QCOMPARE(SettingsFile::read(settings()).records.recordFor(4), 1100);
        QCOMPARE(entries(folder()).size(), 2);

        ::kill(holder, SIGKILL);
        QCOMPARE(waitpid(holder, &status, 0), holder);
        // The next copy started with 130 and won 2.
        const StoredSettings next = SettingsFile::read(settings());
        StoredSettings closing = next;
        closing.totalPoints = 132;
        QVERIFY(SettingsFile::save(settings(), closing, next));
        QCOMPARE(entries(folder()), QStringList { QStringLiteral("Settings.ini") });
        const StoredSettings found = SettingsFile::read(settings());
        QCOMPARE(found.totalPoints, 132);
        QCOMPARE(found.records.recordFor(4), 1100);
        QVERIFY(readFile(settings()).contains("\noch=132\n"));
    }

    // A file far larger than any the game writes still gives its settings; what could not
    // be read whole is kept aside, beside one kept earlier, the player told once under which
    // name, and the new file written.
    void aHugeFileGivesWhatItHolds()
    {
        QVERIFY(writeFile(settings() + QStringLiteral(".partly-read"), "earlier"));
        {
            QFile file(settings());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Position]\nW=900\n[settings]\nsize=2\nsound1=");
            const QByteArray block(1 << 20, 'x');
            for (qint64 written = 0; written <= PlayerFile::WholeReadLimit; written += block.size())
                QVERIFY(file.write(block) == block.size());
            file.write("\nunknown=kept\noch=1234\n5=2500000\n");
        }
        const qint64 size = QFileInfo(settings()).size();
        QString problem;
        const StoredSettings stored = SettingsFile::read(settings(), &problem);
        QCOMPARE(stored.width, 900);
        QCOMPARE(stored.sizeIndex, 2);
        QCOMPARE(stored.totalPoints, 1234);
        QCOMPARE(stored.records.recordFor(5), 5000);
        QCOMPARE(stored.soundPaths.at(0), QString(IniFile::MaxStringLength, u'x'));
        QCOMPARE(problem,
            QStringLiteral(
                "%1 удалось прочитать только частично. В нем есть строки длиннее 64 КиБ, они "
                "прочитаны не целиком. Игра берет настройки, которые удалось прочитать; при "
                "закрытии этот файл будет сохранен под именем Settings.ini.partly-read-2, а вместо "
                "него записан новый.")
                .arg(QDir::toNativeSeparators(settings())));

        StoredSettings closing = stored;
        closing.totalPoints = 1240;
        QVERIFY(SettingsFile::save(settings(), closing, stored));
        QCOMPARE(entries(folder()),
            (QStringList { "Settings.ini", "Settings.ini.partly-read", "Settings.ini.partly-read-2" }));
        QCOMPARE(readFile(settings() + QStringLiteral(".partly-read")), QByteArray("earlier"));
        QCOMPARE(QFileInfo(settings() + QStringLiteral(".partly-read-2")).size(), size);
        const QByteArray written = readFile(settings());
        QVERIFY(written.contains("\noch=1240\n"));
        QVERIFY(written.contains("\nunknown=kept\n"));
        QVERIFY(written.size() < 100000);
        // The new file reads whole: the next start tells nothing.
        SettingsFile::read(settings(), &problem);
        QCOMPARE(problem, QString());
    }

    // A sparse file of 2 GiB: read up to the limit, no more, and without holding it all.
    void aTwoGigabyteFileIsReadUpToTheLimit()
    {
        QVERIFY(writeFile(settings(), "[settings]\noch=77\n"));
        QVERIFY(::truncate(QFile::encodeName(settings()).constData(), qint64(2) << 30) == 0);
        const PlayerFile::Contents contents = PlayerFile::read(settings());
        QCOMPARE(contents.state, PlayerFile::State::Partial);
        QCOMPARE(contents.reason, QStringLiteral("Прочитаны только первые 1024 МиБ."));
        QVERIFY(contents.bytes.size() <= PlayerFile::KeptLimit + PlayerFile::LineLimit);
        QCOMPARE(SettingsFile::read(settings()).totalPoints, 77);
    }

    // A file the player may not read is not replaced by the defaults behind the player's back.
    void anUnreadableFileIsKeptAside()
    {
        if (::geteuid() != 0)
            QSKIP("a file the player may not read needs another owner");
        QVERIFY(writeFile(settings(), "[settings]\noch=500\n"));
        QVERIFY(::chmod(QFile::encodeName(settings()).constData(), 0600) == 0);
        QVERIFY(::chown(QFile::encodeName(folder()).constData(), Nobody, Nobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_root.path()).constData(), 0755) == 0);
        QVERIFY(asNobody([&] {
            QString problem;
            const StoredSettings stored = SettingsFile::read(settings(), &problem);
            const bool told = problem
                == QStringLiteral("%1 не удается прочитать. Нет прав доступа. Игра начинает с настроек по "
                                  "умолчанию; при закрытии этот файл будет сохранен под именем "
                                  "Settings.ini.unreadable, а вместо него записан новый.")
                       .arg(settings());
            return told && stored.totalPoints == 0 && SettingsFile::save(settings(), withPoints(4), stored);
        }));
        QCOMPARE(readFile(settings() + QStringLiteral(".unreadable")), QByteArray("[settings]\noch=500\n"));
        QVERIFY(readFile(settings()).contains("\noch=4\n"));
    }

    // A FIFO or another file that is no regular file holds nothing to keep: it is replaced.
    void whatIsNoRegularFileIsReplaced()
    {
        QCOMPARE(::mkfifo(QFile::encodeName(settings()).constData(), 0600), 0);
        QString problem;
        SettingsFile::read(settings(), &problem);
        QCOMPARE(problem, QString());
        QVERIFY(SettingsFile::save(settings(), withPoints(1), StoredSettings {}));
        QVERIFY(QFileInfo(settings()).isFile());
        QCOMPARE(entries(folder()), QStringList { QStringLiteral("Settings.ini") });
    }

    // The player's own file keeps its permissions across a save where the player may read
    // and write it; otherwise the new file is the player's alone (0600), never one the next
    // start cannot read. A mode-000 file is not readable by its owner: kept aside, and the
    // next start reads the new file with nothing to tell.
    void theNewFileHasAModeThePlayerCanRead_data()
    {
        QTest::addColumn<int>("oldMode");
        QTest::addColumn<int>("newMode");
        QTest::newRow("0600 stays") << 0600 << 0600;
        QTest::newRow("0640 stays") << 0640 << 0640;
        QTest::newRow("0644 stays") << 0644 << 0644;
        QTest::newRow("0755 stays") << 0755 << 0755;
        QTest::newRow("0400 (not writable) gives 0600") << 0400 << 0600;
        QTest::newRow("0200 (not readable) gives 0600") << 0200 << 0600;
        QTest::newRow("0044 (the owner shut out) gives 0600") << 0044 << 0600;
        QTest::newRow("0000 gives 0600") << 0000 << 0600;
    }

    void theNewFileHasAModeThePlayerCanRead()
    {
        QFETCH(int, oldMode);
        QFETCH(int, newMode);
        if (::geteuid() != 0)
            QSKIP("the player is played by the user nobody, made by root");
        QVERIFY(writeFile(settings(), "[settings]\noch=500\n"));
        const QByteArray file = QFile::encodeName(settings());
        QVERIFY(::chown(QFile::encodeName(folder()).constData(), Nobody, Nobody) == 0);
        QVERIFY(::chown(file.constData(), Nobody, Nobody) == 0);
        QVERIFY(::chmod(file.constData(), mode_t(oldMode)) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_root.path()).constData(), 0755) == 0);
        const bool readable = (oldMode & 0400) != 0;
        QVERIFY(asNobody([&] {
            QString problem;
            const StoredSettings stored = SettingsFile::read(settings(), &problem);
            if (problem.isEmpty() != readable || stored.totalPoints != (readable ? 500 : 0))
                return false;
            StoredSettings closing = stored;
            closing.totalPoints += 4;
            if (!SettingsFile::save(settings(), closing, stored))
                return false;
            // The next start reads it, with nothing to tell.
            const StoredSettings next = SettingsFile::read(settings(), &problem);
            return problem.isEmpty() && next.totalPoints == closing.totalPoints;
        }));
        struct stat info
        {
        };
        QVERIFY(::stat(file.constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 07777), newMode);
        QCOMPARE(info.st_uid, Nobody);
        const QStringList expected = readable
            ? QStringList { QStringLiteral("Settings.ini") }
            : QStringList { QStringLiteral("Settings.ini"), QStringLiteral("Settings.ini.unreadable") };
        QCOMPARE(entries(folder()), expected);
    }

    // A file kept aside never replaces a file: a name that is taken is left as it is and the
    // next number is used; a name that holds this very file already (a save cut short after
    // it gave the file its second name) is used again.
    void anAsideNameNeverReplacesAFile_data()
    {
        QTest::addColumn<bool>("playersOwn");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<bool>("alreadyAside");
        QTest::addColumn<QString>("keptAs");
        const QString aside = QStringLiteral("Settings.ini.unreadable");
        // The player's own file of mode 000 gets a second name; another user's, which the
        // player may not link, swaps names with the new file.
        for (const bool playersOwn : { true, false }) {
            const char* owner = playersOwn ? "the player's file" : "another user's file";
            QTest::addRow("%s, the name is free", owner) << playersOwn << QStringList() << false << aside;
            QTest::addRow("%s, the name is taken", owner)
                << playersOwn << QStringList { aside } << false << aside + QStringLiteral("-2");
            QTest::addRow("%s, two names are taken", owner)
                << playersOwn << QStringList { aside, aside + QStringLiteral("-2") } << false
                << aside + QStringLiteral("-3");
            QTest::addRow("%s, the name holds this file already", owner)
                << playersOwn << QStringList() << true << aside;
        }
    }

    void anAsideNameNeverReplacesAFile()
    {
        QFETCH(bool, playersOwn);
        QFETCH(QStringList, taken);
        QFETCH(bool, alreadyAside);
        QFETCH(QString, keptAs);
        if (::geteuid() != 0)
            QSKIP("the player is played by the user nobody, made by root");
        const QByteArray old("[settings]\noch=500\n");
        QVERIFY(writeFile(settings(), old));
        for (const QString& name : std::as_const(taken))
            QVERIFY(writeFile(folder() + u'/' + name, "someone's " + name.toUtf8()));
        const QByteArray file = QFile::encodeName(settings());
        if (alreadyAside)
            QVERIFY(::link(file.constData(), QFile::encodeName(folder() + u'/' + keptAs).constData()) == 0);
        QVERIFY(::chmod(file.constData(), playersOwn ? 0 : 0600) == 0);
        if (playersOwn)
            QVERIFY(::chown(file.constData(), Nobody, Nobody) == 0);
        QVERIFY(::chown(QFile::encodeName(folder()).constData(), Nobody, Nobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_root.path()).constData(), 0755) == 0);
        QVERIFY(asNobody([&] {
            const StoredSettings stored = SettingsFile::read(settings());
            return SettingsFile::save(settings(), withPoints(4), stored);
        }));
        for (const QString& name : std::as_const(taken))
            QCOMPARE(readFile(folder() + u'/' + name), "someone's " + name.toUtf8());
        QCOMPARE(readFile(folder() + u'/' + keptAs), old);
        QStringList expected = taken;
        expected << QStringLiteral("Settings.ini") << keptAs;
        expected.sort();
        QCOMPARE(entries(folder()), expected);
        QVERIFY(readFile(settings()).contains("\noch=4\n"));
    }

    // A save abandoned at its last step leaves the old file as it was and nothing beside it,
    // also the aside name it had given the old file.
    void anAbandonedSaveLeavesNothing_data()
    {
        QTest::addColumn<QString>("keepOldAs");
        QTest::addColumn<bool>("othersFile");
        QTest::newRow("a plain save") << QString() << false;
        QTest::newRow("the old file given a second name") << QStringLiteral(".unreadable") << false;
        QTest::newRow("another user's file, to swap names with") << QStringLiteral(".unreadable") << true;
    }

    void anAbandonedSaveLeavesNothing()
    {
        QFETCH(QString, keepOldAs);
        QFETCH(bool, othersFile);
        if (othersFile && ::geteuid() != 0)
            QSKIP("another user's file needs root to be made");
        const QByteArray old("[settings]\noch=500\n");
        QVERIFY(writeFile(settings(), old));
        const auto abandon = [&] {
            quint64 offered = 0;
            const bool written
                = PlayerFile::write(settings(), "[settings]\noch=1\n", keepOldAs, [&](quint64 identity) {
                      offered = identity;
                      return false;
                  });
            return !written && offered != 0;
        };
        if (othersFile) {
            QVERIFY(::chown(QFile::encodeName(folder()).constData(), Nobody, Nobody) == 0);
            QVERIFY(::chmod(QFile::encodeName(m_root.path()).constData(), 0755) == 0);
            QVERIFY(asNobody(abandon));
        } else {
            QVERIFY(abandon());
        }
        QCOMPARE(readFile(settings()), old);
        QCOMPARE(entries(folder()), QStringList { QStringLiteral("Settings.ini") });
    }

    // In a file too large to be read at once, a line of 64 KiB is kept whole and a line one
    // byte longer is cut to 64 KiB, also where it spans two reads; the keys after it are read.
    void aLineIsKeptUpToTheLimit_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("startsAt");
        QTest::newRow("64 KiB") << PlayerFile::LineLimit << qint64(11);
        QTest::newRow("64 KiB + 1 byte") << PlayerFile::LineLimit + 1 << qint64(11);
        QTest::newRow("64 KiB + 1 byte across two reads")
            << PlayerFile::LineLimit + 1 << qint64((1 << 20) - 100);
    }

    void aLineIsKeptUpToTheLimit()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, startsAt);
        QByteArray text = "[settings]\n";
        // Comment lines up to where the long line starts.
        while (text.size() < startsAt) {
            const qint64 room = startsAt - text.size();
            text += room > 1000 ? ';' + QByteArray(998, 'c') + '\n' : ';' + QByteArray(room - 2, 'c') + '\n';
        }
        QCOMPARE(text.size(), startsAt);
        QByteArray line(length, 'x');
        line.replace(0, 7, "sound1=");
        text += line + "\nbig=0\n";
        {
            QFile file(settings());
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(text), text.size());
            const QByteArray filler = QByteArray("filler=") + QByteArray(1016, 'f') + '\n';
            QByteArray block;
            while (block.size() < (1 << 20))
                block += filler;
            for (qint64 written = 0; written <= PlayerFile::WholeReadLimit; written += block.size())
                QCOMPARE(file.write(block), block.size());
        }
        const PlayerFile::Contents contents = PlayerFile::read(settings());
        const qsizetype lineStart = contents.bytes.indexOf("\nsound1=") + 1;
        QVERIFY(lineStart > 0);
        const qsizetype lineEnd = contents.bytes.indexOf('\n', lineStart);
        QCOMPARE(lineEnd - lineStart, qsizetype(std::min(length, PlayerFile::LineLimit)));
        QVERIFY(contents.bytes.mid(lineEnd, 7) == "\nbig=0\n");
        QCOMPARE(SettingsFile::read(settings()).capitals, false);
    }

    // What a save cut short by a kill left beside the file (its temporary file, a pending
    // save already counted) goes at the next save; other files stay.
    void leftoversGoAtTheNextSave()
    {
        QVERIFY(SettingsFile::write(settings(), withPoints(10)));
        QVERIFY(writeFile(folder() + QStringLiteral("/Settings.ini.tmp-abc123"), "[settings]\noch=99"));
        QVERIFY(writeFile(folder() + QStringLiteral("/Settings.ini.tmp-"), ""));
        QVERIFY(writeFile(folder() + QStringLiteral("/Settings.ini.pending-x1.counted-")
                + QString::number(PlayerFile::identity(settings())),
            "[settings]\noch=50\n"));
        QVERIFY(writeFile(folder() + QStringLiteral("/notes.tmp-1"), "mine"));
        // A pending save cut short while it was written under a temporary name counts nothing.
        QVERIFY(writeFile(folder() + QStringLiteral("/Settings.ini.pending-x2.tmp-y"), "[settings]\noch=4"));
        const StoredSettings stored = SettingsFile::read(settings());
        QCOMPARE(stored.totalPoints, 10);
        QVERIFY(SettingsFile::save(settings(), withPoints(12), stored));
        QCOMPARE(entries(folder()),
            (QStringList { QStringLiteral("notes.tmp-1"), QStringLiteral("Settings.ini") }));
        QCOMPARE(SettingsFile::read(settings()).totalPoints, 12);
    }
};

QTEST_GUILESS_MAIN(TestPlayerFile)
#include "tst_playerfile.moc"
