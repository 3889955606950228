#include "FakeChatView.h"
#include "FakeServices.h"

#include "core/chat/ChatWriter.h"
#include "core/game/GameSession.h"
#include "ui/chat/LayoutHint.h"
#include "ui/window/ChatAnnouncer.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

// What a screen reader is given of the chat while the focus stays in the input line, and
// the keyboard layout hint beside that line.
class TestAssistance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatIsSpokenOfALine_data()
    {
        QTest::addColumn<ChatLine>("line");
        QTest::addColumn<QString>("spoken");
        FakeChatView view;
        FakeClock clock;
        ChatWriter chat(view, clock);
        QTest::newRow("a bot line") << chat.botLine(QStringLiteral("Игра началась!")) << "Игра началась!";
        QTest::newRow("a help line, its blanks closed up")
            << chat.botLine(QStringLiteral("          \"!топ\"    - лучшие результаты"))
            << "\"!топ\" - лучшие результаты";
        QTest::newRow("the player's own line") << chat.playerLine(QStringLiteral("кот")) << QString();
        // Longer than a bot line's header: nothing of it either, not its tail.
        QTest::newRow("the player's own long line")
            << chat.playerLine(QStringLiteral("кот и пёс идут гулять по длинной улице")) << QString();
        QTest::newRow("the player's own line, as a bot would speak")
            << chat.playerLine(QStringLiteral("<Lexiquester> Игра началась! Общие очки: 100")) << QString();
        QTest::newRow("a blank line") << ChatLine {} << QString();
        QTest::newRow("a ruler") << ChatLine { QString(20, u' ') + QString(70, u'-') } << QString();
        QTest::newRow("the question's word")
            << ChatLine { QString(30, u' ') + QStringLiteral("кот") } << "кот";
        QTest::newRow("a bot line with nothing said") << chat.botLine(QString()) << QString();
    }

    void whatIsSpokenOfALine()
    {
        QFETCH(ChatLine, line);
        QFETCH(QString, spoken);
        QCOMPARE(ChatAnnouncer::spokenText(line), spoken);
    }

    // The lines one event writes reach the reader as one text, once the event has ended,
    // reordered for the ear: a verdict's time first, then the record, then the rest; the
    // question's word before its number. Where announcements queue, only what must be heard
    // before the next question is said.
    void linesOfOneEventAreOneAnnouncement_data()
    {
        QTest::addColumn<int>("detail");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("question");
        QTest::newRow("full")
            << int(ChatAnnouncer::Detail::Full)
            << "0.23 секунды - от вас получен верный ответ. Установлен новый рекорд скорости для "
               "слова из 3 букв! Общие очки: 4; Очки за сеанс: 4; Цепочка: 1."
            << "кот. Похоже, включена латинская раскладка: rjn → КОТ. Слово № 3 из 10. (Букв: 3).";
        QTest::newRow("short") << int(ChatAnnouncer::Detail::Short) << "рекорд."
                               << "кот. Похоже, включена латинская раскладка: rjn → КОТ.";
    }

    void linesOfOneEventAreOneAnnouncement()
    {
        QFETCH(int, detail);
        QFETCH(QString, verdict);
        QFETCH(QString, question);
        FakeChatView transcript;
        QLineEdit input;
        input.setAccessibleName(QStringLiteral("Поле ввода"));
        QString open;
        ChatAnnouncer announcer(
            transcript, input, [&open] { return open; }, nullptr, ChatAnnouncer::Detail(detail));
        announcer.lineSubmitted();
        FakeClock clock;
        ChatWriter chat(announcer, clock);
        QSignalSpy announced(&announcer, &ChatAnnouncer::announced);

        chat.sayBotLine(QStringLiteral("Установлен новый рекорд скорости для слова из 3 букв!"), false);
        chat.sayBotVerdict(QStringLiteral("0.23 секунды - от вас получен верный ответ"));
        chat.sayBotLine(QStringLiteral("Общие очки: 4;  Очки за сеанс: 4;  Цепочка: 1"), false);
        QCOMPARE(transcript.lines.size(), 4); // every line reaches the chat at once
        QCOMPARE(announced.size(), 0);
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(), verdict);
        // No question open: the whole verdict waits to be read again.
        QCOMPARE(input.accessibleDescription(),
            QStringLiteral(
                "0.23 секунды - от вас получен верный ответ. Установлен новый рекорд скорости для слова "
                "из 3 букв! Общие очки: 4; Очки за сеанс: 4; Цепочка: 1."));

        open = QStringLiteral("кот");
        chat.writeQuestionBlock(QStringLiteral("Слово № 3 из 10.     (Букв: 3)"), QString(30, u' ') + "кот");
        chat.sayPlayerLine(QStringLiteral("пёс и кот идут гулять по длинной улице"));
        announcer.announce(QStringLiteral("Похоже, включена латинская раскладка: rjn → КОТ"));
        QTRY_COMPARE(announced.size(), 2);
        QCOMPARE(announced.at(1).at(0).toString(), question);
        QCOMPARE(input.accessibleName(), QStringLiteral("Поле ввода"));
        // The open word stays in the description, for the screen reader to read again.
        QCOMPARE(input.accessibleDescription(), QStringLiteral("кот"));
        QTest::qWait(0);
        QCOMPARE(announced.size(), 2);

        // A wrong line: "Неверно" first, the streak's end after it; the echo says nothing.
        chat.sayPlayerLine(QStringLiteral("пёс"));
        chat.sayBotLine(QStringLiteral("Цепочка безошибочных ответов прервана!"), false);
        announcer.announceWrongLine();
        QTRY_COMPARE(announced.size(), 3);
        QCOMPARE(announced.at(2).at(0).toString(),
            QStringLiteral("Неверно. Цепочка безошибочных ответов прервана!"));
        QCOMPARE(input.accessibleDescription(), QStringLiteral("кот"));
    }

    // The welcome, and what else is written before the first line is sent, is the input line's
    // description at once and is not announced: a screen reader that had not yet followed the
    // focus would drop it, and one that had says it with the field. Then the open word, the
    // verdict until the next question.
    void theDescriptionHoldsTheWelcomeThenTheWord()
    {
        FakeChatView transcript;
        QLineEdit input;
        QString open;
        ChatAnnouncer announcer(
            transcript, input, [&open] { return open; }, nullptr, ChatAnnouncer::Detail::Short);
        FakeClock clock;
        ChatWriter chat(announcer, clock);
        QSignalSpy announced(&announcer, &ChatAnnouncer::announced);
        chat.sayBotLine(QStringLiteral("Привет!"), false);
        chat.sayBotLine(QStringLiteral("Напишите \"!поехали\", чтобы начать"), false);
        const QString welcome = QStringLiteral("Привет! Напишите \"!поехали\", чтобы начать.");
        QCOMPARE(input.accessibleDescription(), welcome);
        // The layout note is announced also before the first line.
        announcer.announce(QStringLiteral("Похоже, включена латинская раскладка: !g → !П"));
        QTRY_COMPARE(announced.size(), 1);
        QCOMPARE(announced.at(0).at(0).toString(),
            QStringLiteral("Похоже, включена латинская раскладка: !g → !П."));
        QCOMPARE(input.accessibleDescription(), welcome);
        announcer.lineSubmitted();
        QCOMPARE(input.accessibleDescription(), QString());
        chat.sayBotLine(QStringLiteral("Игра началась!"), false);
        QTRY_COMPARE(announced.size(), 2);
        // Said short, so that the first question a second later is not kept waiting.
        QCOMPARE(announced.at(1).at(0).toString(), QStringLiteral("Поехали."));
        open = QStringLiteral("кот");
        chat.writeQuestionBlock(QStringLiteral("Слово № 3 из 10.     (Букв: 3)"), QString(30, u' ') + "кот");
        QTRY_COMPARE(announced.size(), 3);
        QCOMPARE(announced.at(2).at(0).toString(), QStringLiteral("кот."));
        QCOMPARE(input.accessibleDescription(), QStringLiteral("кот"));
        open.clear();
        chat.sayBotVerdict(QStringLiteral("19.77 секунды - от вас получен верный ответ"));
        chat.sayBotLine(QStringLiteral("Общие очки: 4;  Очки за сеанс: 4;  Цепочка: 1"), false);
        QTRY_COMPARE(announced.size(), 4);
        QCOMPARE(announced.at(3).at(0).toString(), QStringLiteral("верно."));
        QCOMPARE(input.accessibleDescription(),
            QStringLiteral(
                "19.77 секунды - от вас получен верный ответ. Общие очки: 4; Очки за сеанс: 4; Цепочка: 1."));
        // The next question: its word, and the verdict is gone.
        open = QStringLiteral("пёс");
        chat.writeQuestionBlock(QStringLiteral("Слово № 1 из 10.     (Букв: 3)"), QString(30, u' ') + "пёс");
        QTRY_COMPARE(announced.size(), 5);
        QCOMPARE(input.accessibleDescription(), QStringLiteral("пёс"));
    }

    void theHintFollowsTheText_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: no hint
        QTest::newRow("the word on Latin keys") << "привет"
                                                << "ghbdtn"
                                                << "Похоже, включена латинская раскладка: ghbdtn → ПРИВЕТ";
        QTest::newRow("a command, no question open") << QString() << "!gfep"
                                                     << "Похоже, включена латинская раскладка: !gfep → !ПАУЗ";
        QTest::newRow("another word") << "мост"
                                      << "ghbdtn" << QString();
        QTest::newRow("typed right") << "привет"
                                     << "прив" << QString();
    }

    void theHintFollowsTheText()
    {
        QFETCH(QString, word);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget window;
        auto* input = new QLineEdit(&window);
        GameSession session;
        session.currentWord = word;
        auto* hint = new LayoutHint(*input, session);
        QSignalSpy appeared(hint, &LayoutHint::appeared);
        window.show();
        window.activateWindow();
        input->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(input->hasFocus());

        // Typed a key at a time: the hint appears once and follows the text.
        for (qsizetype i = 1; i <= typed.size(); ++i)
            input->setText(typed.left(i));
        QCOMPARE(hint->isVisible(), !shown.isEmpty());
        if (shown.isEmpty()) {
            QCOMPARE(appeared.size(), 0);
            return;
        }
        QCOMPARE(hint->text(), shown);
        QCOMPARE(appeared.size(), 1);
        QVERIFY(hint->isWindow());
        QCOMPARE(QApplication::focusWidget(), input); // it took no focus
        QCOMPARE(input->text(), typed); // nor changed the text
        // Gone as soon as the text no longer matches, back when it does again.
        input->setText(typed + u'x');
        QVERIFY(!hint->isVisible());
        input->setText(typed);
        QVERIFY(hint->isVisible());
        // The open question changes under the text: a word it does not spell.
        session.currentWord = QStringLiteral("ъъъ");
        hint->refresh();
        QCOMPARE(hint->isVisible(), word.isEmpty());
        input->clear();
        QVERIFY(!hint->isVisible());
    }
};

QTEST_MAIN(TestAssistance)
#include "tst_assistance.moc"
