#include "core/platform/ProgramPlaces.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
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

// Runs the probe as the unprivileged user "nobody", as root cannot be refused a write.
bool probeAsNobody(const QString& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        _exit(ProgramPlaces::isWritableFolder(folder) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether the folder counts as portable for the user "nobody".
bool portableForNobody(const QString& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        _exit(ProgramPlaces::isPortableFolder(folder) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A group that has no members and is no user's own group.
std::optional<gid_t> groupOfNoOne()
{
    QList<gid_t> own;
    ::setpwent();
    while (const passwd* user = ::getpwent())
        own.append(user->pw_gid);
    ::endpwent();
    std::optional<gid_t> found;
    ::setgrent();
    while (const struct group* entry = ::getgrent()) {
        if (entry->gr_gid != 0 && !own.contains(entry->gr_gid) && (!entry->gr_mem || !*entry->gr_mem)) {
            found = entry->gr_gid;
            break;
        }
    }
    ::endgrent();
    return found;
}

bool changeMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool changeOwner(const QString& path, uid_t user, gid_t group)
{
    return ::chown(QFile::encodeName(path).constData(), user, group) == 0;
}

} // namespace

// Where the program keeps its files: beside itself when it may write there, else in
// the player's own XDG folders, with the dictionaries copied there at the first start.
class TestProgramPlaces : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    ProgramPlaces::Environment m_player;

    QString root() const { return m_root.path(); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_root.isValid());
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        m_player
            = { root() + QStringLiteral("/home/.config"), root() + QStringLiteral("/home/.local/share") };
        // A clone's build folder, a system prefix with the program beside its
        // dictionaries, and the package layout.
        QVERIFY(writeFile(root() + QStringLiteral("/build/dic/dict"), "кот\n"));
        QVERIFY(writeFile(root() + QStringLiteral("/opt/share/lexiquester/dic/dict"), "кот\n"));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/usr/games")));
        QVERIFY(writeFile(root() + QStringLiteral("/usr/share/lexiquester/dic/dict"), "кот\n"));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/bare")));
    }

    void placesAreChosen_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("shipped");

        QTest::newRow("a build, writable") << "/build/" << true << false << "/build/dic/";
        QTest::newRow("a build, read-only") << "/build/" << false << true << "/build/dic/";
        QTest::newRow("a system prefix, writable by root")
            << "/opt/share/lexiquester/" << true << false << "/opt/share/lexiquester/dic/";
        QTest::newRow("a system prefix, read-only")
            << "/opt/share/lexiquester/" << false << true << "/opt/share/lexiquester/dic/";
        // Root starting the package must not write into /usr/games either.
        QTest::newRow("the package, writable by root")
            << "/usr/games/" << true << true << "/usr/share/lexiquester/dic/";
        QTest::newRow("the package") << "/usr/games/" << false << true << "/usr/share/lexiquester/dic/";
        QTest::newRow("no dictionaries anywhere, writable") << "/bare/" << true << false << "/bare/dic/";
        QTest::newRow("no dictionaries anywhere, read-only") << "/bare/" << false << true << "/bare/dic/";
    }

    void placesAreChosen()
    {
        QFETCH(QString, program);
        QFETCH(bool, writable);
        QFETCH(bool, shared);
        QFETCH(QString, shipped);
        const QString folder = root() + program;
        const ProgramPlaces places = ProgramPlaces::find(folder, m_player, writable);
        QCOMPARE(places.isShared(), shared);
        QCOMPARE(places.shippedDictionaryFolder(), root() + shipped);
        if (shared) {
            QCOMPARE(
                places.settingsPath(), m_player.configHome + QStringLiteral("/lexiquester/Settings.ini"));
            QCOMPARE(places.dictionaryFolder(), m_player.dataHome + QStringLiteral("/lexiquester/dic/"));
            QVERIFY(places.leftoverPath().isEmpty());
        } else {
            // Exactly the paths the program has always used beside itself.
            QCOMPARE(places.settingsPath(), folder + QStringLiteral("Settings.ini"));
            QCOMPARE(places.dictionaryFolder(), folder + QStringLiteral("dic/"));
            QCOMPARE(places.leftoverPath(), folder + QStringLiteral("/Lexiquester_install.exe"));
        }
    }

    // The player's base folders: an XDG variable counts only when it holds an absolute path.
    void environmentIsRead_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("dataHome");
        QTest::newRow("unset") << QByteArray() << QByteArray() << "/h/.config"
                               << "/h/.local/share";
        QTest::newRow("set") << QByteArray("/c") << QByteArray("/d/") << "/c"
                             << "/d";
        QTest::newRow("relative is ignored") << QByteArray("c") << QByteArray("./d") << "/h/.config"
                                             << "/h/.local/share";
    }

    void environmentIsRead()
    {
        QFETCH(QByteArray, config);
        QFETCH(QByteArray, data);
        QFETCH(QString, configHome);
        QFETCH(QString, dataHome);
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/h");
        config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
        data.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", data);
        const ProgramPlaces::Environment found = ProgramPlaces::Environment::fromSystem();
        qputenv("HOME", home);
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        QCOMPARE(found.configHome, configHome);
        QCOMPARE(found.dataHome, dataHome);
    }

    // The first start fills the player's dictionary folder with writable copies; later
    // starts leave the player's folder as the player left it.
    void theFirstStartCopiesTheShippedDictionaries()
    {
        const QString shipped = root() + QStringLiteral("/usr/share/lexiquester/dic/");
        QVERIFY(writeFile(shipped + QStringLiteral("second"), "дом\n"));
        QVERIFY(writeFile(shipped + QStringLiteral(".hidden"), "лес\n"));
        for (const QString& name : entries(shipped))
            QVERIFY(QFile::setPermissions(shipped + name, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        const ProgramPlaces places
            = ProgramPlaces::find(root() + QStringLiteral("/usr/games/"), m_player, false);
        QVERIFY(!QFileInfo::exists(m_player.dataHome));

        places.prepare();
        QVERIFY(QFileInfo(m_player.configHome + QStringLiteral("/lexiquester")).isDir());
        const QString own = places.dictionaryFolder();
        QCOMPARE(entries(own), (QStringList { ".hidden", "dict", "second" }));
        for (const QString& name : entries(own)) {
            QCOMPARE(readFile(own + name), readFile(shipped + name));
            QVERIFY(QFileInfo(own + name).permissions() & QFileDevice::WriteOwner);
        }
        // Nothing is left of the copy's making.
        QCOMPARE(entries(m_player.dataHome + QStringLiteral("/lexiquester")),
            (QStringList { "dic", "shipped-dictionaries" }));

        QVERIFY(writeFile(own + QStringLiteral("dict"), "свой\n"));
        QVERIFY(QFile::remove(own + QStringLiteral("second")));
        places.prepare();
        QCOMPARE(readFile(own + QStringLiteral("dict")), QByteArray("свой\n"));
        QCOMPARE(entries(own), (QStringList { ".hidden", "dict" }));
    }

    // Beside the program nothing is made or copied: the program folder stays as it is.
    void besideTheProgramNothingIsPrepared()
    {
        const QString folder = root() + QStringLiteral("/build/");
        const QStringList before = entries(folder);
        ProgramPlaces::find(folder, m_player, true).prepare();
        ProgramPlaces(root() + QStringLiteral("/bare/")).prepare();
        QCOMPARE(entries(folder), before);
        QVERIFY(entries(root() + QStringLiteral("/bare")).isEmpty());
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/home")));
    }

    // A player folder that cannot be made leaves the game without dictionaries, not broken.
    void anUnusablePlayerFolderIsNoFailure()
    {
        QVERIFY(writeFile(root() + QStringLiteral("/home/.local/share"), "a file, not a folder"));
        const ProgramPlaces places
            = ProgramPlaces::find(root() + QStringLiteral("/usr/games/"), m_player, false);
        places.prepare();
        QVERIFY(!QFileInfo(places.dictionaryFolder()).isDir());
        QVERIFY(QFileInfo(m_player.configHome + QStringLiteral("/lexiquester")).isDir());
    }

    void theProbeTellsWritableFolders()
    {
        const QString writable = root() + QStringLiteral("/bare");
        QVERIFY(ProgramPlaces::isWritableFolder(writable + u'/'));
        QVERIFY(entries(writable).isEmpty()); // the probe left nothing behind
        QVERIFY(!ProgramPlaces::isWritableFolder(root() + QStringLiteral("/missing/")));
        QVERIFY(!ProgramPlaces::isWritableFolder(root() + QStringLiteral("/build/dic/dict")));
    }

    // A folder the player may not write to, as a package's /usr/games is for everyone but root.
    void theProbeTellsReadOnlyFolders()
    {
        const QString locked = root() + QStringLiteral("/locked");
        const QString open = root() + QStringLiteral("/open");
        QVERIFY(QDir().mkpath(locked) && QDir().mkpath(open));
        QVERIFY(::chmod(QFile::encodeName(root()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        const auto probe = [](const QString& folder) {
            return geteuid() == 0 ? probeAsNobody(folder) : ProgramPlaces::isWritableFolder(folder);
        };
        QVERIFY(!probe(locked));
        QVERIFY(probe(open));
        QVERIFY(entries(open).isEmpty());
        ::chmod(QFile::encodeName(locked).constData(), 0755);
    }

    // A program folder keeps the settings beside itself only when it is the player's alone:
    // a folder others may write to is a place where one of them could plant a link.
    void onlyAFolderOfThePlayersAloneIsPortable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("playersOwn");
        QTest::addColumn<bool>("groupOfOthers");
        QTest::addColumn<bool>("portable");
        QTest::newRow("0755, the player's") << 0755 << true << false << true;
        QTest::newRow("0700, the player's") << 0700 << true << false << true;
        QTest::newRow("0777, the player's") << 0777 << true << false << false;
        QTest::newRow("1777, the player's") << 01777 << true << false << false;
        QTest::newRow("0775, a group of the player's alone") << 0775 << true << false << true;
        QTest::newRow("0775, a group with other members") << 0775 << true << true << false;
        QTest::newRow("0755, another user's") << 0755 << false << false << false;
        QTest::newRow("1777, another user's") << 01777 << false << false << false;
        QTest::newRow("0555, the player's, read-only") << 0555 << true << false << false;
    }

    void onlyAFolderOfThePlayersAloneIsPortable()
    {
        QFETCH(int, mode);
        QFETCH(bool, playersOwn);
        QFETCH(bool, groupOfOthers);
        QFETCH(bool, portable);
        if (geteuid() != 0)
            QSKIP("folders of other users and groups need root to be made");
        // The player is "nobody"; "another user" is root, the group of others is root's group.
        const QString folder = root() + QStringLiteral("/folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(changeMode(root(), 0755));
        // Root's group has root in it; a group of no one else has no members and is no
        // user's own group.
        const std::optional<gid_t> lonely = groupOfNoOne();
        if (!groupOfOthers && (mode & 020) && !lonely)
            QSKIP("no group without members on this system");
        const gid_t group = groupOfOthers ? 0 : lonely.value_or(65534);
        QVERIFY(changeOwner(folder, playersOwn ? 65534 : 0, group));
        QVERIFY(changeMode(folder, mode_t(mode)));
        QCOMPARE(portableForNobody(folder + u'/'), portable);
        // What is not portable keeps the player's files in the player's own folders.
        const ProgramPlaces places = ProgramPlaces::find(folder + u'/', m_player, portable);
        QCOMPARE(places.isShared(), !portable);
    }

    // With HOME unset the player's folders are those of the password database's home.
    void withoutHomeThePasswordDatabaseGivesTheHome()
    {
        const QByteArray home = qgetenv("HOME");
        qunsetenv("HOME");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        const ProgramPlaces::Environment found = ProgramPlaces::Environment::fromSystem();
        qputenv("HOME", "relative/path");
        const ProgramPlaces::Environment relative = ProgramPlaces::Environment::fromSystem();
        qputenv("HOME", home);
        const struct passwd* entry = ::getpwuid(::geteuid());
        QVERIFY(entry != nullptr);
        const QString expected = QDir::cleanPath(QFile::decodeName(entry->pw_dir));
        QCOMPARE(found.configHome, expected + QStringLiteral("/.config"));
        QCOMPARE(found.dataHome, expected + QStringLiteral("/.local/share"));
        QCOMPARE(relative.configHome, expected + QStringLiteral("/.config"));
    }

    // A player's dictionary folder that holds no dictionary is filled again; a dictionary
    // shipped later reaches the player once; one the player removed stays removed, and a
    // name the player already uses stays the player's file.
    void shippedDictionariesReachThePlayerOnce()
    {
        const QString shipped = root() + QStringLiteral("/usr/share/lexiquester/dic/");
        const ProgramPlaces places
            = ProgramPlaces::find(root() + QStringLiteral("/usr/games/"), m_player, false);
        const QString own = places.dictionaryFolder();
        // An existing but empty folder, as an uninstall of an older version left it.
        QVERIFY(QDir().mkpath(own + QStringLiteral("sub")));
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(entries(own), (QStringList { "dict", "sub" }));
        QCOMPARE(readFile(own + QStringLiteral("dict")), readFile(shipped + QStringLiteral("dict")));

        // Shipped later: "new" is copied, and "mine", a name the player already uses, is not.
        QVERIFY(writeFile(shipped + QStringLiteral("new"), "лес\n"));
        QVERIFY(writeFile(shipped + QStringLiteral("mine"), "дом\n"));
        QVERIFY(writeFile(own + QStringLiteral("mine"), "свой\n"));
        QVERIFY(QFile::remove(own + QStringLiteral("dict")));
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(entries(own), (QStringList { "mine", "new", "sub" }));
        QCOMPARE(readFile(own + QStringLiteral("new")), QByteArray("лес\n"));
        QCOMPARE(readFile(own + QStringLiteral("mine")), QByteArray("свой\n"));
        // Nothing of the copies' making is left beside the folder.
        QCOMPARE(entries(m_player.dataHome + QStringLiteral("/lexiquester")),
            (QStringList { "dic", "shipped-dictionaries" }));

        // Removed by the player: it stays removed while another dictionary is there.
        QVERIFY(QFile::remove(own + QStringLiteral("new")));
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(entries(own), (QStringList { "mine", "sub" }));
        // Every dictionary removed: the folder is filled again.
        QVERIFY(QFile::remove(own + QStringLiteral("mine")));
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(entries(own), (QStringList { "dict", "mine", "new", "sub" }));
    }

    // A shipped dictionary that a new version changes: the player's copy follows it while the
    // player has not changed it, and stays as the player left it once they have; a copy handed out
    // by an earlier version (no checksum recorded) is kept unless it equals the shipped one.
    void aChangedShippedDictionaryUpdatesOnlyUnchangedCopies()
    {
        const QString shipped = root() + QStringLiteral("/usr/share/lexiquester/dic/");
        QVERIFY(writeFile(shipped + QStringLiteral("russian"), "кот\n"));
        QVERIFY(writeFile(shipped + QStringLiteral("edited"), "дом\n"));
        QVERIFY(writeFile(shipped + QStringLiteral("old"), "лес\n"));
        const ProgramPlaces places
            = ProgramPlaces::find(root() + QStringLiteral("/usr/games/"), m_player, false);
        const QString own = places.dictionaryFolder();
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(readFile(own + QStringLiteral("russian")), QByteArray("кот\n"));
        // "old" as an earlier version recorded it: by name alone, and the player's copy differs.
        QString record = QString::fromUtf8(readFile(places.handedOutPath()));
        QVERIFY(record.contains(QStringLiteral("russian\t")));
        record.replace(QRegularExpression(QStringLiteral("old\t[0-9a-f]{64}")), QStringLiteral("old"));
        QVERIFY(writeFile(places.handedOutPath(), record.toUtf8()));
        QVERIFY(writeFile(own + QStringLiteral("old"), "лес\nберёза\n"));
        QVERIFY(writeFile(own + QStringLiteral("edited"), "дом\nмой\n"));

        // The new version's dictionaries.
        QVERIFY(writeFile(shipped + QStringLiteral("russian"), "кот\nпёс\n"));
        QVERIFY(writeFile(shipped + QStringLiteral("edited"), "дом\nмост\n"));
        QVERIFY(writeFile(shipped + QStringLiteral("old"), "лес\nрека\n"));
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(readFile(own + QStringLiteral("russian")), QByteArray("кот\nпёс\n"));
        QCOMPARE(readFile(own + QStringLiteral("edited")), QByteArray("дом\nмой\n"));
        QCOMPARE(readFile(own + QStringLiteral("old")), QByteArray("лес\nберёза\n"));
        QCOMPARE(entries(m_player.dataHome + QStringLiteral("/lexiquester")),
            (QStringList { "dic", "shipped-dictionaries" }));

        // Once more: the updated copy, still unchanged by the player, follows the next version too;
        // the old copy, made equal to the shipped one, gets its checksum and follows from then on.
        QVERIFY(writeFile(own + QStringLiteral("old"), "лес\nрека\n"));
        QCOMPARE(places.prepare(), QString());
        QVERIFY(QRegularExpression(QStringLiteral("(^|\n)old\t[0-9a-f]{64}\n"))
                    .match(QString::fromUtf8(readFile(places.handedOutPath())))
                    .hasMatch());
        QVERIFY(writeFile(shipped + QStringLiteral("russian"), "кот\nпёс\nёж\n"));
        QVERIFY(writeFile(shipped + QStringLiteral("old"), "лес\nрека\nполе\n"));
        QCOMPARE(places.prepare(), QString());
        QCOMPARE(readFile(own + QStringLiteral("russian")), QByteArray("кот\nпёс\nёж\n"));
        QCOMPARE(readFile(own + QStringLiteral("old")), QByteArray("лес\nрека\nполе\n"));
        QCOMPARE(readFile(own + QStringLiteral("edited")), QByteArray("дом\nмой\n"));

        // Removed by the player: an update does not bring it back.
        QVERIFY(QFile::remove(own + QStringLiteral("russian")));
        QVERIFY(writeFile(shipped + QStringLiteral("russian"), "кот\n"));
        QCOMPARE(places.prepare(), QString());
        QVERIFY(!QFileInfo::exists(own + QStringLiteral("russian")));
    }

    // A first-start copy that fails says why, leaves nothing half made, and the next start makes it.
    void aFailedFirstCopySaysWhyAndIsMadeAtTheNextStart()
    {
        const QString shipped = root() + QStringLiteral("/usr/share/lexiquester/dic/");
        QVERIFY(writeFile(shipped + QStringLiteral("big"), QByteArray(4096, 'a')));
        const ProgramPlaces places
            = ProgramPlaces::find(root() + QStringLiteral("/usr/games/"), m_player, false);
        QString problem;
        {
            const FileSizeLimit full(1000);
            problem = places.prepare();
        }
        QVERIFY2(problem.startsWith(QStringLiteral("Не удается скопировать словарь «%1big» в папку «%2». ")
                                        .arg(shipped, QDir::cleanPath(places.dictionaryFolder()))),
            qPrintable(problem));
        QVERIFY2(
            problem.endsWith(QStringLiteral("Файл больше, чем разрешено записать.")), qPrintable(problem));
        QCOMPARE(entries(m_player.dataHome + QStringLiteral("/lexiquester")), QStringList());

        QCOMPARE(places.prepare(), QString());
        QCOMPARE(entries(places.dictionaryFolder()), (QStringList { "big", "dict" }));
        QCOMPARE(readFile(places.dictionaryFolder() + QStringLiteral("big")), QByteArray(4096, 'a'));
    }
};

QTEST_GUILESS_MAIN(TestProgramPlaces)
#include "tst_programplaces.moc"
