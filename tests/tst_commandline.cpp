/*
 * Checks the command line on two levels. The first group of rows calls CommandLine::read inside
 * the test process and compares the action, the exit code, part of the text and, for a dictionary
 * check, the file list. The other two groups start the built program as a child process and judge
 * it by its exit status and its two output streams. Both child groups begin with the environment
 * from withoutDisplay, and the last one adds single variables to it. The Russian translation has
 * to be installed before the first group runs, since its rows expect Russian messages.
 */
#include "core/platform/CommandLine.h"
#include "core/platform/QtTranslation.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifndef LEXIQUESTER_PROGRAM
#error "LEXIQUESTER_PROGRAM names the built program"
#endif

// Makes the enum a meta type, which is how addColumn stores a column of it and QFETCH reads it
// back.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// Latin letters outside the names of the program, its options, its files, the keyboard layout's
// command and keys, and what the player typed.
bool hasEnglishWords(QString text)
{
    // What stands between « and » repeats the player's input, so it goes out whole: «словарь.txt»
    // would otherwise leave "txt" behind and count as English.
    text.remove(QRegularExpression(QStringLiteral("«[^»]*»")));
    text.remove(QRegularExpression(QStringLiteral("setxkbmap|us,ru|grp:alt_shift_toggle|Alt\\+Shift|X11")));
    // An option name with an inner hyphen goes in two matches: "--check-dic" loses "--check" first
    // and "-dic" next. The match is case-sensitive, hence both spellings of the program's name.
    text.remove(
        QRegularExpression(QStringLiteral("Lexiquester|lexiquester|--?[a-z]+|\\$?XDG_[A-Z_]+|Settings\\."
                                          "ini|\\bdic\\b|~/\\.config|~/\\.local/share")));
    // Two Latin letters in a row are needed, so a single letter left over does not count as a
    // word.
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
}

// The environment of a session with no display at all, in the C locale.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, because a platform chosen for the test run, such as offscreen,
    // would let the child open a window without a display. LC_ALL and LANGUAGE outrank LANG and
    // would defeat the value set below.
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL" })
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    return environment;
}

} // namespace

// The command line: --help and --version answered in Russian, anything unknown refused
// with exit code 2, Qt's own options passed on; and the real program answering with
// no display at all.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all rows. If the translation cannot be installed, the failure here keeps
    // the other tests from running.
    void initTestCase() { QVERIFY(QtTranslation::installRussian(*QCoreApplication::instance())); }

    void argumentsAreRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<int>("exitCode");
        // A fragment looked for anywhere in the text. An empty one is found in any text, so such
        // rows rest on the action and the exit code.
        QTest::addColumn<QString>("shown");
        using A = CommandLine::Action;
        QTest::newRow("none") << QStringList {} << A::Play << 0 << QString();
        QTest::newRow("--help") << QStringList { "--help" } << A::Print << 0 << "Использование: lexiquester";
        QTest::newRow("--help tells the keyboard layout")
            << QStringList { "--help" } << A::Print << 0 << "русскую раскладку";
        QTest::newRow("-h") << QStringList { "-h" } << A::Print << 0 << "-v, --version";
        QTest::newRow("--version") << QStringList { "--version" } << A::Print << 0 << "Lexiquester 1.2.3\n";
        QTest::newRow("-v") << QStringList { "-v" } << A::Print << 0 << "Lexiquester 1.2.3\n";
        QTest::newRow("Qt's style") << QStringList { "-style", "fusion" } << A::Play << 0 << QString();
        QTest::newRow("Qt's style with =") << QStringList { "-style=fusion" } << A::Play << 0 << QString();
        // -session and -platform each take the argument after them, while -reverse stands alone.
        // Were "10abc" not taken as a value, it would be refused as a stray argument, like the
        // file name further down.
        QTest::newRow("a session restored") << QStringList { "-session", "10abc", "-platform", "xcb",
            "-reverse" } << A::Play << 0 << QString();
        QTest::newRow("unknown option") << QStringList { "--sound" } << A::Refuse << 2
                                        << "lexiquester: неизвестный параметр «--sound».\n"
                                           "Справка: lexiquester --help\n";
        QTest::newRow("unknown short option")
            << QStringList { "-x" } << A::Refuse << 2 << "неизвестный параметр «-x»";
        // The unknown option wins although --help follows it, and the message names it without its
        // "=1".
        QTest::newRow("unknown before help")
            << QStringList { "--bogus=1", "--help" } << A::Refuse << 2 << "неизвестный параметр «--bogus»";
        // -h and -v are both known, yet "-hv" is read as one unknown name and not as the two
        // together.
        QTest::newRow("letters are not bundled")
            << QStringList { "-hv" } << A::Refuse << 2 << "неизвестный параметр «-hv»";
        QTest::newRow("a value missing") << QStringList { "-style" } << A::Refuse << 2
                                         << "lexiquester: отсутствует значение после «-style».";
        QTest::newRow("a file name") << QStringList { "словарь.txt" } << A::Refuse << 2
                                     << "лишний аргумент «словарь.txt»";
        QTest::newRow("--check-dic") << QStringList { "--check-dic" } << A::CheckDictionaries << 0
                                     << QString();
        // The files are only listed here and need not exist: the 0 is the outcome of reading the
        // arguments, not of checking any dictionary.
        QTest::newRow("--check-dic with files")
            << QStringList { "--check-dic", "a", "b" } << A::CheckDictionaries << 0 << QString();
        QTest::newRow("--check-dic and an unknown option")
            << QStringList { "--check-dic", "--bogus" } << A::Refuse << 2 << "неизвестный параметр «--bogus»";
    }

    void argumentsAreRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(int, exitCode);
        QFETCH(QString, shown);
        // The first element is the program's own path, as in argv, and the row's arguments follow
        // it. The version is handed in, so the rows can expect 1.2.3 whatever version is built.
        const CommandLine::Outcome outcome = CommandLine::read(
            QStringList { "/usr/games/lexiquester" } + arguments, QStringLiteral("1.2.3"));
        QCOMPARE(outcome.action, action);
        QCOMPARE(outcome.exitCode, exitCode);
        QVERIFY2(outcome.text.contains(shown), qPrintable(outcome.text));
        QVERIFY2(!hasEnglishWords(outcome.text), qPrintable(outcome.text));
        if (action == CommandLine::Action::Print || action == CommandLine::Action::Refuse)
            QVERIFY(outcome.text.endsWith(u'\n'));
        // Everything after the option is a file, in the order given: "--check-dic a b" yields a
        // and b, and the option alone yields an empty list.
        if (action == CommandLine::Action::CheckDictionaries)
            QCOMPARE(outcome.files, arguments.mid(1));
    }

    // The built program, with no display, no platform chosen and an English session:
    // it answers and ends without trying to open a window (which would abort here).
    void theProgramAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList { "--help" } << 0 << "Использование: lexiquester [параметры]\n"
                                << QString();
        // The built program reports its real version, so the expected text is joined from the
        // build's LEXIQUESTER_VERSION and not the 1.2.3 used above.
        QTest::newRow("--version") << QStringList { "--version" } << 0
                                   << "Lexiquester " LEXIQUESTER_VERSION "\n"
                                   << QString();
        QTest::newRow("unknown") << QStringList { "--bogus" } << 2 << QString()
                                 << "lexiquester: неизвестный параметр «--bogus».\n";
        // The report starts with the path as it was passed, so the same string serves for the
        // argument and for the expected output.
        const QString fixtures
            = qEnvironmentVariable("LEXIQUESTER_TEST_DATA") + QStringLiteral("/check-dic/");
        QTest::newRow("--check-dic, clean")
            << QStringList { "--check-dic", fixtures + "clean-utf8.txt" } << 0
            << fixtures + "clean-utf8.txt\n  кодировка: UTF-8; записей: 4\n  замечаний нет\n"
            << QString();
        // One file with a finding is enough for exit code 1, even beside a clean one. Only the
        // first line of the report is compared, which names the clean file because it was given
        // first.
        QTest::newRow("--check-dic, a finding")
            << QStringList { "--check-dic", fixtures + "clean-utf8.txt", fixtures + "duplicate.txt" } << 1
            << fixtures + "clean-utf8.txt\n"
            << QString();
    }

    void theProgramAnswersWithoutADisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess program;
        program.setProcessEnvironment(withoutDisplay());
        program.start(QStringLiteral(LEXIQUESTER_PROGRAM), arguments);
        // False both when the program could not be started and when it is still running after 30
        // seconds. Once it has ended, all it wrote is there to be read.
        QVERIFY(program.waitForFinished(30000));
        const QString standardOutput = QString::fromUtf8(program.readAllStandardOutput());
        const QString standardError = QString::fromUtf8(program.readAllStandardError());
        // Compared before the exit code, which means nothing after a crash; an abort would show up
        // here.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        // The expected text is only the beginning of the output, but an empty one demands that the
        // stream stayed empty. Every text starts with the empty string, so startsWith alone would
        // let stray output pass.
        QVERIFY2(out.isEmpty() ? standardOutput.isEmpty() : standardOutput.startsWith(out),
            qPrintable(standardOutput));
        QVERIFY2(err.isEmpty() ? standardError.isEmpty() : standardError.startsWith(err),
            qPrintable(standardError));
    }

    // The game with no display to open its window on: one Russian line on standard error and
    // the exit status 1, not Qt's English diagnostics and an abort.
    void withoutADisplayTheGameSaysSoInOneLine_data()
    {
        // Settings of the form NAME=value, put on top of the environment without a display.
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("said");
        QTest::newRow("no display named") << QStringList {} << "нет дисплея";
        QTest::newRow("an X display that is not there")
            << QStringList { "DISPLAY=:4711", "QT_QPA_PLATFORM=xcb" } << "DISPLAY=:4711";
        QTest::newRow("a Wayland display that is not there")
            << QStringList { "WAYLAND_DISPLAY=lexiquester-none", "QT_QPA_PLATFORM=wayland" }
            << "WAYLAND_DISPLAY=lexiquester-none";
    }

    void withoutADisplayTheGameSaysSoInOneLine()
    {
        QFETCH(QStringList, environment);
        QFETCH(QString, said);
        QProcess program;
        QProcessEnvironment variables = withoutDisplay();
        // Splits at the first "=" only: "DISPLAY=:4711" gives DISPLAY and ":4711", and a value
        // with an "=" of its own would stay whole.
        for (const QString& setting : environment)
            variables.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        // A runtime folder of a short path, as a session's /run/user/UID: libwayland itself says in
        // a line of its own when the display's socket path would pass the 108 bytes a socket takes,
        // as under a deep build folder.
        const QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/lq-XXXXXX"));
        QVERIFY(runtime.isValid());
        // The folder is deleted when `runtime` goes out of scope, so it has to stay in this
        // function, where it lasts until the program has ended.
        variables.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program.setProcessEnvironment(variables);
        program.start(QStringLiteral(LEXIQUESTER_PROGRAM), QStringList {});
        QVERIFY(program.waitForFinished(30000));
        const QString standardError = QString::fromUtf8(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // One line break in all, and that at the very end, means exactly one line.
        QVERIFY2(standardError.startsWith(QStringLiteral("lexiquester: ")) && standardError.endsWith(u'\n')
                && standardError.count(u'\n') == 1,
            qPrintable(standardError));
        QVERIFY2(standardError.contains(said), qPrintable(standardError));
        // Two of the rows look only for a variable and its value, which says nothing about the
        // language; four Cyrillic letters in a row do.
        QVERIFY2(standardError.contains(QRegularExpression(QStringLiteral("[а-я]{4,}"))),
            qPrintable(standardError));
        QVERIFY(program.readAllStandardOutput().isEmpty());
    }
};

// A core application without a GUI is enough, so the test itself runs where there is no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
