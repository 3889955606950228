/*
 * Drives a real main window with synthetic keys and clicks, then compares the transcript, the
 * fields and what the fixture's fakes recorded. Each test builds its own fixture and starts it
 * before touching a control, so no game state passes between tests. Game time never has to be
 * waited for: a test fires the question delay or the answer time-out by hand, and the delay has to
 * fire before there is a question to answer or to replace.
 */
#include "WindowFixture.h"
#include "WindowHelpers.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/sound/SoundCues.h"
#include "ui/chat/InputLine.h"
#include "ui/window/SettingsPanel.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

namespace {
const QString QuestionHeader = QStringLiteral(" <Lexiquester> Слово № ");

// Counts by prefix, so a header matches whatever question number follows. The count covers the
// whole transcript: a second question makes it 2, because the first header stays.
qsizetype questionHeaders(const Transcript& transcript)
{
    qsizetype count = 0;
    for (const QString& line : bodies(transcript))
        count += line.startsWith(QuestionHeader) ? 1 : 0;
    return count;
}
} // namespace

// Takes the file: addresses the window hands to the desktop, instead of an editor.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // The desktop service calls this slot by the name given as a string at registration, so
    // renaming it still compiles and fails only at run time.
    void open(const QUrl& url) { opened.append(url); }
};

// The window's wiring: real key and mouse events into the real controls, the
// rules' reports carried out on the real widgets and the fake services.
class TestWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterSubmitsTheInputLine_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("delayTo");
        QTest::addColumn<QString>("lastLine");
        QTest::addColumn<QString>("inputAfter");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("a command, consumed") << "!поехали"
                                             << "4" << bot("Игра началась!") << "" << QStringList {};
        QTest::newRow("chatter, consumed") << "привет"
                                           << "4"
                                           << " <Вы> привет"
                                           << "" << QStringList {};
        // The null QString() in the last-line column means that the transcript must not change at
        // all; an empty string would be compared as a real line.
        QTest::newRow("spaces only, kept") << "   "
                                           << "4" << QString() << "   " << QStringList {};
        // The start line is expected in the transcript along with the error message, so the
        // failure does not take back what was already posted.
        QTest::newRow("a failing field: shown, the line kept")
            << "!поехали"
            << "x" << bot("Игра началась!") << "!поехали"
            << QStringList { QStringLiteral("'x' is not a valid integer value") };
    }

    void enterSubmitsTheInputLine()
    {
        QFETCH(QString, typed);
        QFETCH(QString, delayTo);
        QFETCH(QString, lastLine);
        QFETCH(QString, inputAfter);
        QFETCH(QStringList, messages);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.settingsPanel().delayToField->setText(delayTo);
        // Taken before any typing, so the null case can compare the complete transcript.
        const QStringList before = bodies(window.transcript());
        typeText(&window.inputLine(), typed);
        QCOMPARE(window.inputLine().text(), typed);
        pressEnter(&window.inputLine());
        const QStringList after = bodies(window.transcript());
        if (lastLine.isNull())
            QCOMPARE(after, before);
        else
            QCOMPARE(after.last(), lastLine);
        QCOMPARE(window.inputLine().text(), inputAfter);
        QCOMPARE(fixture.dialogs.messages, messages);
    }

    // The delay before a question runs out: the question appears in the transcript.
    void theQuestionDelayPostsAQuestion()
    {
        // With a single word in the dictionary the question can only be about that word, so no
        // random answers need scripting.
        WindowFixture fixture(QByteArray("кот\n"));
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        // Starting the game only arms the delay; no question may be posted until it fires.
        QCOMPARE(questionHeaders(window.transcript()), 0);
        QVERIFY(fixture.questionDelay().running);
        fixture.questionDelay().fire();
        QCOMPARE(questionHeaders(window.transcript()), 1);
        // This is list membership, not a substring search: one line must be exactly 30 spaces
        // followed by the word.
        QVERIFY(bodies(window.transcript()).contains(QString(30, u' ') + QStringLiteral("кот")));
        QVERIFY(fixture.answerTimeout().running);
    }

    // The answer time-out runs out: the next question replaces the open one.
    void theAnswerTimeoutPostsTheNextQuestion()
    {
        WindowFixture fixture(QByteArray("кот\nдом\n"));
        MainWindow& window = fixture.start();
        // Set before the game starts, so the draws for both questions are already scripted.
        fixture.random.answers = { 0, 0, 0 };
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire();
        QCOMPARE(questionHeaders(window.transcript()), 1);
        fixture.answerTimeout().fire();
        QCOMPARE(questionHeaders(window.transcript()), 2);
        QVERIFY(bodies(window.transcript()).contains(QString(30, u' ') + QStringLiteral("дом")));
    }

    void cuesArePlayed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("correct word") << "кот" << QStringList { "/s/correct.wav" };
        QTest::newRow("wrong word") << "пёс" << QStringList { "/s/wrong.wav" };
    }

    void cuesArePlayed()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, played);
        WindowFixture fixture(QByteArray("кот\n"));
        MainWindow& window = fixture.start();
        window.sounds().setPath(1, QStringLiteral("/s/correct.wav"));
        window.sounds().setPath(2, QStringLiteral("/s/wrong.wav"));
        window.game().records().setRecord(3, 0); // no record cue
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.questionDelay().fire();
        // Drops whatever starting the game and posting the question may have played, so the exact
        // comparison below sees the answer's cue alone.
        fixture.sound.played.clear();
        typeText(&window.inputLine(), typed);
        pressEnter(&window.inputLine());
        QCOMPARE(fixture.sound.played, played);
    }

    void quitClosesTheWindow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("not started") << QString();
        QTest::newRow("running") << "!поехали";
    }

    void quitClosesTheWindow()
    {
        QFETCH(QString, before);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        // A window that was never shown is not visible either, so without this the closing check
        // would prove nothing.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!before.isEmpty())
            submit(&window.inputLine(), before);
        // Counted after the optional start command, whose own output must not be mistaken for a
        // line posted by quitting.
        const qsizetype lines = transcriptLines(window.transcript()).size();
        typeText(&window.inputLine(), QStringLiteral("!выход"));
        pressEnter(&window.inputLine());
        QVERIFY(!window.isVisible());
        QCOMPARE(transcriptLines(window.transcript()).size(), lines);
        // Unlike the start command, which is cleared once consumed, the quit command stays in the
        // input line.
        QCOMPARE(window.inputLine().text(), QStringLiteral("!выход"));
    }

    // The edit button hands the chosen dictionary's file to the desktop.
    void theEditButtonOpensTheDictionary()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        // The spy records only what is emitted after it is created, so it has to exist before the
        // click.
        QSignalSpy requested(&window.dictionary(), &DictionaryController::editRequested);
        QToolButton* edit = window.settingsPanel().editButton;
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        // The handler is process-wide and a failed QCOMPARE returns at once, so it is removed
        // before the first comparison.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(requested.size(), 1);
        const QString path = requested.at(0).at(0).toString();
        // Canonical paths let two spellings of the same file compare equal, for example through a
        // symbolic link.
        QCOMPARE(
            QFileInfo(path).canonicalFilePath(), QFileInfo(fixture.filePath("dic/dict")).canonicalFilePath());
        QCOMPARE(catcher.opened, QList<QUrl> { QUrl::fromLocalFile(path) });
    }

    // The timing fields' key filters sit on the real fields.
    void theTimingFieldsFilterRealKeys()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QLineEdit* delay = window.settingsPanel().delayFromField;
        delay->clear();
        typeText(delay, QStringLiteral("10a9ж-5"));
        // The letters and the minus are refused, and so is the 0 typed after the 1: of 1, 0, a, 9,
        // ж, -, 5 only 1, 9 and 5 remain.
        QCOMPARE(delay->text(), QStringLiteral("195"));
        QTest::keyClick(delay, Qt::Key_Backspace);
        QCOMPARE(delay->text(), QStringLiteral("19"));

        QLineEdit* timeout = window.settingsPanel().timeoutField;
        timeout->setText(QStringLiteral("60"));
        typeText(timeout, QStringLiteral("1"));
        // The correction comes before the new digit goes in: 60 is cut to 59, then the 1 is
        // appended, giving 591 with a single message.
        QCOMPARE(timeout->text(), QStringLiteral("591"));
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Интервал не должен превышать 59 секунд") });
        // A key that types nothing runs the correction too.
        timeout->setText(QStringLiteral("0"));
        QTest::keyClick(timeout, Qt::Key_Left);
        // The lower end is corrected as well: 0 becomes 2, and the arrow key adds no text of its
        // own.
        QCOMPARE(timeout->text(), QStringLiteral("2"));
    }
};

// Both Q_OBJECT classes are defined in this source file, so the generated moc code has to be
// included after them.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
