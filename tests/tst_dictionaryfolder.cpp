#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/SettingsPanel.h"
#include "console/InputLine.h"
#include "dictionary/DictionaryController.h"
#include "dictionary/DictionaryEntry.h"
#include "dictionary/DictionaryFile.h"
#include "dictionary/WordQueue.h"
#include "game/GameController.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

// Dictionary files, their entries, the word queue and the dictionary box.
class TestDictionary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        const QStringList abc { "a", "b", "c" };
        QTest::newRow("LF") << QByteArray("a\nb\nc") << abc;
        QTest::newRow("CR LF with final break") << QByteArray("a\r\nb\r\nc\r\n") << abc;
        QTest::newRow("CR alone") << QByteArray("a\rb\rc\r") << abc;
        QTest::newRow("two breaks enclose an empty entry")
            << QByteArray("a\n\nb") << QStringList { "a", "", "b" };
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList { "a", "", "b" };
        QTest::newRow("CR CR") << QByteArray("a\r\rb") << QStringList { "a", "", "b" };
        QTest::newRow("only breaks") << QByteArray("\n\n") << QStringList { "", "" };
        QTest::newRow("empty") << QByteArray() << QStringList {};
        QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c\nd", 7) << QStringList { "a", "b" };
        QTest::newRow("NUL first") << QByteArray("\0a\n", 3) << QStringList {};
        QTest::newRow("nothing trimmed, duplicates stay")
            << QByteArray(" a \t\n a \t\n") << QStringList { " a \t", " a \t" };
        QTest::newRow("Windows-1251") << cp1251(QStringLiteral("кот*cat\r\nпёс\r\n*note\r\n"))
                                      << QStringList { "кот*cat", "пёс", "*note" };
        QTest::newRow("UTF-8") << QStringLiteral("кот*cat\nпёс\n").toUtf8()
                               << QStringList { "кот*cat", "пёс" };
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("ёж").toUtf8() << QStringList { "ёж" };
    }

    void fileFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QCOMPARE(DictionaryFile::parse(bytes), entries);
    }

    void splitEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("word and explanation") << "кот*cat"
                                              << "кот"
                                              << "cat";
        QTest::newRow("word alone") << "пёс"
                                    << "пёс"
                                    << "";
        QTest::newRow("explanation alone") << "*note"
                                           << ""
                                           << "note";
        QTest::newRow("first asterisk splits") << "a*b*c"
                                               << "a"
                                               << "b*c";
        QTest::newRow("spaces kept") << "кот *cat "
                                     << "кот "
                                     << "cat ";
    }

    void splitEntry()
    {
        QFETCH(QString, entry);
        QFETCH(QString, word);
        QFETCH(QString, explanation);
        const DictionaryEntry split = DictionaryEntry::split(entry);
        QCOMPARE(split.word, word);
        QCOMPARE(split.explanation, explanation);
    }

    void wordQueueRemovesLikeAList()
    {
        QStringList reference;
        for (int i = 0; i < 1000; ++i)
            reference.append(QString::number(i % 97)); // duplicates too
        WordQueue queue;
        queue.assign(reference);
        QRandomGenerator random(42);
        while (!reference.isEmpty()) {
            QCOMPARE(queue.count(), reference.size());
            const qsizetype p = random.bounded(int(reference.size()));
            QCOMPARE(queue.at(p), reference.at(p));
            queue.removeAt(p);
            reference.removeAt(p);
        }
        QVERIFY(queue.isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, queue.at(0));
    }

    void loadingAMillionEntriesIsFast()
    {
        QByteArray bytes;
        for (int i = 0; i < 1000000; ++i)
            bytes += "word" + QByteArray::number(i) + "*explanation\r\n";
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        fixture.writeFile(QStringLiteral("dic/big"), bytes);
        window.settingsPanel().dictionaryBox->setEditText(QStringLiteral("big"));
        QElapsedTimer timer;
        timer.start();
        window.DictionaryBoxChange();
        const qint64 loadMs = timer.elapsed();
        QCOMPARE(window.dictionary().dictionarySize(), 1000000);
        timer.restart();
        for (int i = 0; i < 1000; ++i)
            window.game().askQuestion();
        const qint64 askMs = timer.elapsed();
        QCOMPARE(window.dictionary().wordQueue().count(), 999000);
        QVERIFY2(loadMs < 1000, qPrintable(QString::number(loadMs)));
        QVERIFY2(askMs < 1000, qPrintable(QString::number(askMs)));
    }

    void startUpListsTheFolderAndLoadsTheChosenFile()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/.hidden"), "x\n");
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names.append(box->itemText(i));
        names.sort();
        QCOMPARE(names, QStringList({ ".hidden", "dict", "sub" }));
        QCOMPARE(box->currentText(), QStringLiteral("dict"));
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QCOMPARE(window.dictionary().wordQueue().toList(), QStringList({ "кот*cat", "пёс", "*note" }));
    }

    void anEmptyDictionaryIsReported()
    {
        WindowFixture fixture(QByteArray("\0after", 6));
        MainWindow& window = fixture.start();
        QCOMPARE(fixture.dialogs.messages, QStringList { QStringLiteral("Словарь пустой") });
        QCOMPARE(window.dictionary().dictionarySize(), 0);
        // The welcome lines follow once the box is closed.
        QCOMPARE(transcriptLines(window.transcript()).size(), 3);
    }

    void aFileThatCannotBeOpenedChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("sub-folder") << "sub";
        QTest::newRow("empty name") << "";
    }

    void aFileThatCannotBeOpenedChangesNothing()
    {
        QFETCH(QString, name);
        WindowFixture fixture;
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        MainWindow& window = fixture.start();
        window.settingsPanel().dictionaryBox->setEditText(name);
        window.DictionaryBoxChange();
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        const QString path = fixture.folder() + QStringLiteral("dic/") + name;
        QVERIFY2(
            fixture.dialogs.messages[0].startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)),
            qPrintable(fixture.dialogs.messages[0]));
        QVERIFY(fixture.dialogs.messages[0].size() > path.size() + 20); // the system's reason follows
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QCOMPARE(window.dictionary().wordQueue().count(), 3);
    }

    void aMissingFolderFailsStartUpBeforeTheWelcome()
    {
        WindowFixture fixture;
        QDir(fixture.folder() + QStringLiteral("dic")).removeRecursively();
        MainWindow& window = fixture.start();
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        QVERIFY(fixture.dialogs.messages[0].contains(fixture.folder() + QStringLiteral("dic/dict")));
        QCOMPARE(window.settingsPanel().dictionaryBox->count(), 0);
        QCOMPARE(transcriptLines(window.transcript()).size(), 0);
    }

    void typingInTheBoxDeletesAndReloads()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/dict2"), "one\ntwo\n");
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        box->setEditText(QStringLiteral("dict2"));
        window.DictionaryBoxChange();
        QCOMPARE(window.dictionary().dictionarySize(), 2);
        box->setFocus();
        box->lineEdit()->end(false);
        // Any typed letter acts as Backspace: "dict2" becomes "dict", which loads.
        typeText(box, QStringLiteral("ж"));
        QCOMPARE(box->currentText(), QStringLiteral("dict"));
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QVERIFY(fixture.dialogs.messages.isEmpty());
        QCOMPARE(window.focusWidget(), static_cast<QWidget*>(&window.inputLine()));
    }

    void typingOverASelectionEmptiesTheName()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        box->setFocus();
        box->lineEdit()->selectAll();
        typeText(box, QStringLiteral("x"));
        QCOMPARE(box->currentText(), QString());
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        QVERIFY(fixture.dialogs.messages[0].startsWith(
            QStringLiteral("Cannot open file \"%1\"").arg(fixture.folder() + QStringLiteral("dic/"))));
    }

    void pickingAnItemLoadsEvenTheOneShown()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        fixture.writeFile(QStringLiteral("dic/dict"), "changed\n");
        const int index = box->findText(QStringLiteral("dict"));
        Q_EMIT box->activated(index);
        QCOMPARE(window.dictionary().dictionarySize(), 1);
    }

    void upAndDownKeysLoadTheItemReached()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/other"), "1\n2\n3\n4\n5\n");
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        box->setFocus();
        box->setCurrentIndex(box->findText(QStringLiteral("dict")) == 0 ? 0 : 1);
        QTest::keyClick(box, box->currentIndex() == 0 ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(box->currentText(), QStringLiteral("other"));
        QCOMPARE(window.dictionary().dictionarySize(), 5);
    }

    void programChangesDoNotLoad()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/other"), "1\n2\n");
        MainWindow& window = fixture.start();
        QComboBox* box = window.settingsPanel().dictionaryBox;
        box->setEditText(QStringLiteral("other"));
        box->setCurrentIndex(box->findText(QStringLiteral("other")));
        QCOMPARE(window.dictionary().dictionarySize(), 3);
    }

    void theEditButtonOpensOnlyAnExistingFile()
    {
        WindowFixture fixture;
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        MainWindow& window = fixture.start();
        QStringList opened;
        window.dictionary().setOpenFile([&](const QString& path) { opened.append(path); });
        QComboBox* box = window.settingsPanel().dictionaryBox;
        window.SpeedButton4Click();
        box->setEditText(QStringLiteral("missing"));
        window.SpeedButton4Click();
        box->setEditText(QStringLiteral("sub"));
        window.SpeedButton4Click();
        QCOMPARE(opened, QStringList { fixture.folder() + QStringLiteral("dic/dict") });
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void theRefillReadsTheFileAgainButKeepsTheSize()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        submit(&window.inputLine(), QStringLiteral("!поехали"));
        fixture.writeFile(QStringLiteral("dic/dict"), "a\nb\nc\nd\n");
        for (int i = 0; i < 3; ++i)
            window.game().askQuestion();
        QCOMPARE(window.dictionary().wordQueue().count(), 4);
        QCOMPARE(window.dictionary().dictionarySize(), 3);
        QVERIFY(bodies(window.transcript()).contains(QStringLiteral(" <Lexiquester> Словарь перезагружен!")));
    }
};

QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
