#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/SettingsPanel.h"
#include "console/InputLine.h"
#include "dictionary/DictionaryController.h"
#include "game/GameController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {
const QString Ruler = QString(20, u' ') + QString(70, u'-');

QStringList block(int n, int m, const QString& word, bool blankBefore)
{
    QStringList lines;
    if (blankBefore)
        lines.append(QString());
    lines << QStringLiteral(" <Lexiquester> Слово № %1 из %2.     (Букв: %3)").arg(n).arg(m).arg(word.size())
          << QString() << Ruler << QString() << QString(30, u' ') + word << QString() << Ruler << QString();
    return lines;
}
} // namespace

// The question cycle: questions posted by the timers, time-outs and the timing fields.
class TestQuestionCycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aQuestionBlockAndItsHeaders()
    {
        WindowFixture fixture(QByteArray("КОТ*cat\nпёс\n*note\n"));
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        GameController& game = window.game();

        fixture.random.answers = { 2, 0, 0 };
        int before = int(transcriptLines(window.transcript()).size());
        window.Timer1Timer();
        QCOMPARE(bodies(window.transcript()).mid(before), block(2, 3, QString(), true));
        QCOMPARE(game.session().currentWord, QString());
        QCOMPARE(game.session().explanation, QStringLiteral("note"));

        before = int(transcriptLines(window.transcript()).size());
        window.Timer2Timer();
        QCOMPARE(bodies(window.transcript()).mid(before), block(0, 3, QStringLiteral("КОТ"), false));
        QCOMPARE(game.session().explanation, QStringLiteral("cat"));

        // The last entry of a pass: the refill comes before its block, spaced.
        before = int(transcriptLines(window.transcript()).size());
        window.Timer2Timer();
        QStringList expected { QStringLiteral(" <Lexiquester> Словарь перезагружен!"), QString() };
        expected += block(0, 3, QStringLiteral("пёс"), false);
        QCOMPARE(bodies(window.transcript()).mid(before), expected);
        QCOMPARE(game.session().explanation, QString());
        QCOMPARE(window.dictionary().wordQueue().count(), 3);
        QCOMPARE(fixture.random.ranges, std::vector<quint32>({ 3000, 3, 2, 1 }));

        // The header's time, name and colours are those of every bot line.
        const int header = before + 2;
        QCOMPARE(transcriptLines(window.transcript())[header].left(10), QStringLiteral("[12:34:56]"));
        QCOMPARE(formatAt(window.transcript(), header, 12).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatAt(window.transcript(), header, 12).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(formatAt(window.transcript(), header + 4, 31).fontWeight(), int(QFont::Normal));
    }

    void capitalsOffLowerCasesTheWordLine()
    {
        WindowFixture fixture(QByteArray("КОТ\n"));
        MainWindow& window = fixture.start();
        window.settingsPanel().capitalsOption->setChecked(false);
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        window.Timer1Timer();
        const QStringList lines = bodies(window.transcript());
        QVERIFY(lines.contains(QString(30, u' ') + QStringLiteral("кот")));
        QVERIFY(lines.contains(QStringLiteral(" <Lexiquester> Слово № 0 из 1.     (Букв: 3)")));
        submit(&window.inputLine(), QStringLiteral("кот"));
        QCOMPARE(window.game().session().streak, 1);
    }

    void blankLineBeforeTheHeaderOnlyAfterANonBlankLine()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        submit(&window.inputLine(), QStringLiteral("!что"));
        int before = int(transcriptLines(window.transcript()).size());
        window.Timer1Timer();
        QVERIFY(bodies(window.transcript())[before].startsWith(QStringLiteral(" <Lexiquester> Слово № ")));
        submit(&window.inputLine(), QStringLiteral("мимо"));
        before = int(transcriptLines(window.transcript()).size());
        window.Timer2Timer();
        QCOMPARE(bodies(window.transcript())[before], QString());
    }

    void timeOutsFollowEveryTSeconds()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        GameController& game = window.game();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        game.session().streak = 2;
        window.Timer1Timer();
        QVERIFY(!game.questionDelayTimer().isArmed());
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QCOMPARE(game.answerTimeoutTimer().interval(), 20000u);
        const QString first = game.session().currentWord;
        window.Timer2Timer(); // silent: no comment, no change of streak or points
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QCOMPARE(game.session().streak, 2);
        QCOMPARE(game.session().totalPoints, 0);
        QVERIFY(fixture.sound.played.isEmpty());
        QVERIFY(game.session().currentWord != first); // replaced without a word about it
    }

    void aChangedTimeoutAppliesAtTheNextQuestion()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        GameController& game = window.game();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        window.Timer1Timer();
        window.settingsPanel().timeoutField->setText(QStringLiteral("9"));
        QCOMPARE(game.answerTimeoutTimer().interval(), 20000u); // the running count is kept
        window.Timer2Timer();
        QCOMPARE(game.answerTimeoutTimer().interval(), 9000u);
    }

    void zeroTimeoutNeverRunsOut()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.settingsPanel().timeoutField->setText(QStringLiteral("00"));
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        window.Timer1Timer();
        QVERIFY(window.game().answerTimeoutTimer().isArmed());
        QCOMPARE(window.game().answerTimeoutTimer().interval(), 0u);
    }

    void delayFormula_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<quint32>("draw");
        QTest::addColumn<quint32>("range");
        QTest::addColumn<quint32>("interval");
        QTest::newRow("defaults, lowest") << "1"
                                          << "4" << 0u << 3000u << 1000u;
        QTest::newRow("defaults, highest") << "1"
                                           << "4" << 2999u << 3000u << 3999u;
        QTest::newRow("5 and 2") << "5"
                                 << "2" << 999u << 1000u << 5999u;
        QTest::newRow("to 1 is exact") << "3"
                                       << "1" << 0u << 0u << 3000u;
        QTest::newRow("from 0 to 1 never expires") << "0"
                                                   << "1" << 0u << 0u << 0u;
    }

    void delayFormula()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(quint32, draw);
        QFETCH(quint32, range);
        QFETCH(quint32, interval);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        window.settingsPanel().delayFromField->setText(from);
        window.settingsPanel().delayToField->setText(to);
        fixture.random.answers = { draw };
        window.game().scheduleNextQuestion();
        QCOMPARE(window.game().questionDelayTimer().interval(), interval);
        QVERIFY(window.game().questionDelayTimer().isArmed());
        if (range > 0)
            QCOMPARE(fixture.random.ranges.back(), range);
    }

    void resumeWithNoQuestionOpenRunsBothTimers()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        GameController& game = window.game();
        fixture.random.answers = { 2000 };
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        submit(&window.inputLine(), QStringLiteral("!пауза"));
        submit(&window.inputLine(), QStringLiteral("!продолжим"));
        QVERIFY(game.questionDelayTimer().isArmed());
        QCOMPARE(game.questionDelayTimer().interval(), 3000u);
        QVERIFY(game.answerTimeoutTimer().isArmed());
        // The delay expires first: the time-out already counting is not restarted.
        window.Timer1Timer();
        QVERIFY(!game.questionDelayTimer().isArmed());
        QVERIFY(game.answerTimeoutTimer().isArmed());
        QVERIFY(game.session().hasOpenQuestion());
    }

    void anEmptyQueueAsksNothingUntilADictionaryIsLoaded()
    {
        WindowFixture fixture(QByteArray(""));
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        const int before = int(transcriptLines(window.transcript()).size());
        window.Timer1Timer();
        QCOMPARE(transcriptLines(window.transcript()).size(), before);
        QVERIFY(window.game().questionDelayTimer().isArmed()); // it expires again later
        fixture.writeFile(QStringLiteral("dic/words"), "слово\n");
        window.settingsPanel().dictionaryBox->setEditText(QStringLiteral("words"));
        window.DictionaryBoxChange();
        window.Timer1Timer();
        QCOMPARE(window.game().session().currentWord, QStringLiteral("слово"));
    }

    void aRefillThatCannotOpenItsFile()
    {
        WindowFixture fixture(QByteArray("один\n"));
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        QFile::remove(fixture.filePath(QStringLiteral("dic/dict")));
        window.Timer1Timer();
        QCOMPARE(window.game().session().currentWord, QStringLiteral("один"));
        QCOMPARE(bodies(window.transcript()).mid(bodies(window.transcript()).size() - 2),
            QStringList({ QStringLiteral(" <Lexiquester> Словарь перезагружен!"), QString() }));
        QVERIFY(window.dictionary().wordQueue().isEmpty());
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void aTimeoutFieldWithNoNumberLeavesTheQuestionUntimed()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        window.settingsPanel().timeoutField->setText(QString());
        window.Timer1Timer();
        QVERIFY(window.game().session().hasOpenQuestion());
        QVERIFY(!window.game().questionDelayTimer().isArmed());
        QVERIFY(!window.game().answerTimeoutTimer().isArmed());
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void delayFieldsFilterTypedCharacters()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QLineEdit* field = window.settingsPanel().delayFromField;
        field->clear();
        typeText(field, QStringLiteral("10a9ж-5"));
        QCOMPARE(field->text(), QStringLiteral("195"));
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QStringLiteral("19"));
    }

    void timeoutFieldKeys_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList warning { QStringLiteral("Интервал не должен превышать 59 секунд") };
        QTest::newRow("digit appended") << "2"
                                        << "5"
                                        << "25" << none;
        QTest::newRow("letters do nothing") << "25"
                                            << "xж"
                                            << "25" << none;
        QTest::newRow("0 becomes 2 first") << "0"
                                           << "7"
                                           << "27" << none;
        QTest::newRow("empty becomes 2 first") << ""
                                               << "3"
                                               << "23" << none;
        QTest::newRow("6 then 0 is 60, unchecked") << "6"
                                                   << "0"
                                                   << "60" << none;
        QTest::newRow("60 is refused at the next key") << "60"
                                                       << "1"
                                                       << "591" << warning;
        QTest::newRow("00 stays") << "00"
                                  << "x"
                                  << "00" << none;
    }

    void timeoutFieldKeys()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(QStringList, messages);
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QLineEdit* field = window.settingsPanel().timeoutField;
        field->setText(before);
        typeText(field, typed);
        QCOMPARE(field->text(), after);
        QCOMPARE(fixture.dialogs.messages, messages);
    }

    void nonCharacterKeysAlsoRunTheTimeoutCheck()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QLineEdit* field = window.settingsPanel().timeoutField;
        field->setText(QStringLiteral("0"));
        QTest::keyClick(field, Qt::Key_Left);
        QCOMPARE(field->text(), QStringLiteral("2"));
        field->setText(QStringLiteral("x"));
        QTest::keyClick(field, Qt::Key_Right);
        QCOMPARE(
            fixture.dialogs.messages, QStringList { QStringLiteral("'x' is not a valid integer value") });
        QCOMPARE(field->text(), QStringLiteral("x"));
    }

    void aQuestionCanBeAskedWhileTheWarningIsOpen()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        QLineEdit* field = window.settingsPanel().timeoutField;
        field->setText(QStringLiteral("75"));
        // The box keeps the event loop running: a timer expiry asks with the uncorrected text.
        fixture.dialogs.onMessage = [&](const QString&) { window.Timer1Timer(); };
        typeText(field, QStringLiteral("1"));
        QCOMPARE(window.game().answerTimeoutTimer().interval(), 75000u);
        QCOMPARE(field->text(), QStringLiteral("591"));
    }
};

QTEST_MAIN(TestQuestionCycle)
#include "tst_questioncycle.moc"
