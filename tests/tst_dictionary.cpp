/*
 * Tests the dictionary's code from the bottom up: bytes are decoded to text, text is cut into
 * entries, an entry into word and explanation, and the entries fill a WordQueue that the questions
 * draw from. The first tests call those steps directly. The later ones build a GameFixture, whose
 * folder holds dic/dict, and go through its DictionaryController, looking at the queue, the
 * signals and what reached the dialogs or the view. The queue and the dictionary size are separate
 * values: drawing and refilling change the queue, while the size stays that of the last load.
 */
#include "GameFixture.h"
#include "TestText.h"
#include "core/dictionary/DictionaryEntry.h"
#include "core/dictionary/DictionaryFile.h"
#include "core/dictionary/WordQueue.h"
#include "core/platform/Failure.h"
#include "core/text/FileText.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>

#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Dictionary files, their entries, the word queue and the dictionary folder, without a window.
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator ends the process when memory cannot be had; here it is to
// fail the allocation as the system's allocator does.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime finds this function by its fixed C name while it starts, so the
    // option already holds when the tests run and in the child process forked below.
    return "allocator_may_return_null=1";
}
#endif

// QTest runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once a row and fetches the columns by name, so a renamed column
// has to change in both.
class TestDictionary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A break ends an entry instead of separating two, so a final break adds no empty entry:
    // "a\r\nb\r\nc\r\n" is three entries, as "a\nb\nc" is.
    void fileFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        const QStringList abc { "a", "b", "c" };
        QTest::newRow("LF") << QByteArray("a\nb\nc") << abc;
        QTest::newRow("CR LF with final break") << QByteArray("a\r\nb\r\nc\r\n") << abc;
        QTest::newRow("CR alone") << QByteArray("a\rb\rc\r") << abc;
        QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\r") << abc;
        QTest::newRow("two breaks enclose an empty entry")
            << QByteArray("a\n\nb") << QStringList { "a", "", "b" };
        // CR LF counts as one break in that order alone; LF CR ends "a", then ends an empty entry.
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << QStringList { "a", "", "b" };
        QTest::newRow("CR CR") << QByteArray("a\r\rb") << QStringList { "a", "", "b" };
        // Two breaks end two empty entries, while the next row, with no bytes at all, gives none.
        QTest::newRow("only breaks") << QByteArray("\n\n") << QStringList { "", "" };
        QTest::newRow("empty") << QByteArray() << QStringList {};
        // The length is passed because a QByteArray made from the pointer alone would stop at the
        // NUL. Of the seven bytes the first three count, so c and d are lost.
        QTest::newRow("NUL ends the text") << QByteArray("a\nb\0c\nd", 7) << QStringList { "a", "b" };
        QTest::newRow("NUL first") << QByteArray("\0a\n", 3) << QStringList {};
        QTest::newRow("nothing trimmed, duplicates stay")
            << QByteArray(" a \t\n a \t\n") << QStringList { " a \t", " a \t" };
        // The last entry has no word, just an explanation, and is kept like the others.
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

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("cat") << QStringLiteral("cat");
        QTest::newRow("UTF-8 Cyrillic") << QStringLiteral("ёжик").toUtf8() << QStringLiteral("ёжик");
        QTest::newRow("byte-order mark dropped")
            << QByteArray("\xEF\xBB\xBF") + QByteArray("x") << QStringLiteral("x");
        // ёжик is B8 E6 E8 EA here, and B8 cannot start a UTF-8 sequence, so the bytes are taken
        // as Windows-1251.
        QTest::newRow("Windows-1251 Cyrillic") << cp1251(QStringLiteral("ёжик")) << QStringLiteral("ёжик");
        // One byte that breaks UTF-8 makes the whole file Windows-1251.
        QTest::newRow("invalid UTF-8 decodes all as Windows-1251")
            << QStringLiteral("ё").toUtf8() + cp1251(QStringLiteral("ж*")) << QStringLiteral("С‘ж*");
        // A Windows-1251 letter as the last byte looks like the start of a UTF-8 sequence.
        QTest::newRow("Windows-1251 letter last")
            << cp1251(QStringLiteral("cat*ж")) << QStringLiteral("cat*ж");
        QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
        // The text is cut at the NUL before its encoding is judged. In the other order the FF
        // would make the file Windows-1251 and ё would come out as С‘.
        QTest::newRow("invalid UTF-8 after the NUL does not count")
            << QStringLiteral("ё").toUtf8() + QByteArray("\0\xFF", 2) << QStringLiteral("ё");
    }

    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(FileText::decode(bytes), text);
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
        // Later asterisks belong to the explanation, so a*b*c is the word a explained by b*c.
        QTest::newRow("first asterisk splits") << "a*b*c"
                                               << "a"
                                               << "b*c";
        QTest::newRow("spaces kept") << "кот *cat "
                                     << "кот "
                                     << "cat ";
        // An empty entry, which two breaks in a row produce, splits into two empty parts and is no
        // error.
        QTest::newRow("empty entry") << ""
                                     << ""
                                     << "";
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

    // Does the same removals on a plain QStringList and on the queue, and compares them at every
    // step until both are empty.
    void wordQueueRemovesLikeAList()
    {
        QStringList reference;
        // The values run from 0 to 96 and each occurs ten or eleven times, so a queue that removed
        // by value instead of by position would soon differ from the list.
        for (int i = 0; i < 1000; ++i)
            reference.append(QString::number(i % 97)); // duplicates too
        WordQueue queue;
        queue.assign(reference);
        QCOMPARE(queue.toList(), reference);
        // The fixed seed repeats the same removals in each run, so a failure can be reproduced.
        QRandomGenerator random(42);
        while (!reference.isEmpty()) {
            QCOMPARE(queue.count(), reference.size());
            // bounded(n) gives 0 to n - 1, a valid position as long as the list is not empty.
            const qsizetype p = random.bounded(int(reference.size()));
            QCOMPARE(queue.at(p), reference.at(p));
            queue.removeAt(p);
            reference.removeAt(p);
        }
        QVERIFY(queue.isEmpty());
        // Positions are checked on an empty queue too: there 0 is already out of range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, queue.at(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, queue.removeAt(0));
    }

    // A new pass whose memory cannot be had leaves the queue as it was, so the next
    // question still draws from it. Tried in a child process under a limit on its
    // address space.
    void aPassWithoutMemoryLeavesTheQueueAsItWas()
    {
        // Twenty million breaks are as many empty entries. The text is built before the fork, so
        // the child already holds it and the limit bears on the memory of the pass alone.
        const auto huge = std::make_shared<const DictionaryText>(QByteArray(20000000, '\n'));
        WordQueue queue;
        queue.assign(QStringList { "a", "b", "c" });
        // With b gone the queue differs both from its first filling and from the new pass, so the
        // child can tell an untouched queue from a restored one.
        queue.removeAt(1);
        // A lowered hard limit cannot be raised again by an ordinary process, so the limit is set
        // in a child that ends with it. The child works on its own copy of the queue.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // What the process holds, and 16 MiB more: not the 80 MB the new pass needs.
            QFile statm(QStringLiteral("/proc/self/statm"));
            // _exit ends the child without running the test program's exit handlers or flushing
            // its output a second time. The code tells the parent what went wrong: 10 for the
            // limit, 11 for a trial that did not take place, 12 for a changed queue.
            if (!statm.open(QIODevice::ReadOnly))
                ::_exit(11);
            // The first number in statm is the size of the address space in pages. With pages of
            // 4096 bytes, 50000 pages are 204800000 bytes.
            const rlim_t held
                = rlim_t(statm.readAll().split(' ').value(0).toULongLong()) * rlim_t(::getpagesize());
            const rlimit limit { held + (rlim_t(16) << 20), held + (rlim_t(16) << 20) };
            // The result is kept instead of leaving at once; a 10 set here survives the steps
            // below.
            int code = ::setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : 10;
            try {
                // Expected to throw std::bad_alloc, which the empty handler takes as the good
                // case.
                queue.assign(huge);
                code = code ? code : 11; // the pass got its memory: nothing was tried
            } catch (const std::bad_alloc&) {
            }
            // Both entries are read back, not just counted, since a half-made pass could leave the
            // right count over wrong positions.
            if (code == 0 && !(queue.count() == 2 && queue.at(0) == u"a" && queue.at(1) == u"c"))
                code = 12;
            ::_exit(code);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit code has a meaning only after a normal exit, so a child killed by a signal
        // fails here first.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The same pass, with the memory: every entry.
        queue.assign(huge);
        // The parent was under no limit, and its queue still held a and c before this pass.
        QCOMPARE(queue.count(), 20000000);
    }

    // Compares the addresses of the characters: equal pointers mean shared text, which equal
    // strings alone would not show.
    void wordQueueKeepsTheEntriesItWasGiven()
    {
        // The queue shares the loaded entries' text instead of copying each one.
        QStringList entries;
        for (int i = 0; i < 100; ++i)
            entries.append(QStringLiteral("entry ") + QString::number(i));
        WordQueue queue;
        queue.assign(entries);
        queue.removeAt(10);
        // Entries after the removed one move down by one, so position 10 shows what was 11 and
        // position 98 what was 99; position 0 stays.
        QCOMPARE(queue.at(10).constData(), entries.at(11).constData());
        QCOMPARE(queue.at(0).constData(), entries.at(0).constData());
        QCOMPARE(queue.at(98).constData(), entries.at(99).constData());
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, queue.at(-1));
        // 99 entries remain, so 98 is the last valid position.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, queue.at(99));
    }

    // A million entries load whole, and each question draws once over what remains.
    // How long this takes is measured by the benchmarks, not here.
    void aMillionEntriesLoadAndAreAskedOneDrawEach()
    {
        QByteArray bytes;
        for (int i = 0; i < 1000000; ++i)
            bytes += "word" + QByteArray::number(i) + "*explanation\r\n";
        GameFixture fixture(bytes);
        fixture.loadDictionary();
        QCOMPARE(fixture.dictionary.dictionarySize(), 1000000);
        QCOMPARE(fixture.dictionary.wordQueue().count(), 1000000);
        QCOMPARE(fixture.dictionary.wordQueue().at(999999), QStringLiteral("word999999*explanation"));
        // Forgets the draws recorded so far, so that those counted below come from the questions.
        fixture.random.ranges.clear();
        for (int i = 0; i < 1000; ++i)
            fixture.game.askQuestion();
        QCOMPARE(fixture.dictionary.wordQueue().count(), 999000);
        QCOMPARE(fixture.random.ranges.size(), size_t(1000));
        // The range of a draw is the number of entries left. The first question draws from
        // 1000000, and the thousandth, after 999 removals, from 999001.
        QCOMPARE(fixture.random.ranges.front(), 1000000u);
        QCOMPARE(fixture.random.ranges.back(), 999001u);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void theFolderIsListedWhole()
    {
        // Hidden files, empty files and sub-folders are all listed. A name in the list is
        // therefore no promise that it loads, which the tests of failed loads cover.
        GameFixture fixture;
        fixture.writeFile(QStringLiteral("dic/.hidden"), "x\n");
        fixture.writeFile(QStringLiteral("dic/other"), "");
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        QStringList names = fixture.dictionary.listDictionaries();
        // Sorted here so that the test does not depend on the order of the listing.
        names.sort();
        QCOMPARE(names, QStringList({ ".hidden", "dict", "other", "sub" }));
    }

    void aMissingFolderListsNothing()
    {
        GameFixture fixture;
        QDir(fixture.folder() + QStringLiteral("dic")).removeRecursively();
        QCOMPARE(fixture.dictionary.listDictionaries(), QStringList {});
    }

    void loadingFillsTheQueueInFileOrder()
    {
        GameFixture fixture;
        QSignalSpy loaded(&fixture.dictionary, &DictionaryController::loaded);
        fixture.loadDictionary();
        QCOMPARE(fixture.dictionary.dictionarySize(), 3);
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList({ "кот*cat", "пёс", "*note" }));
        // A load is announced by one signal and leaves no message and no line in the view.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(fixture.view.followEnds, 1);
        QVERIFY(fixture.dialogs.messages.isEmpty());
        QVERIFY(fixture.view.lines.isEmpty());
    }

    // The controller asks for the chosen name at the moment of loading and keeps no copy of the
    // file's content between loads.
    void theChosenNameIsReadAtEachLoad()
    {
        GameFixture fixture;
        fixture.writeFile(QStringLiteral("dic/dict2"), "one\ntwo\n");
        fixture.loadDictionary();
        fixture.dictionaryName.value = QStringLiteral("dict2");
        fixture.loadDictionary();
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList({ "one", "two" }));
        // The same name again reads the file again.
        fixture.writeFile(QStringLiteral("dic/dict2"), "changed\n");
        fixture.loadDictionary();
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList { "changed" });
        QCOMPARE(fixture.dictionary.dictionarySize(), 1);
    }

    void anEmptyDictionaryIsReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no bytes") << QByteArray();
        // The file has six bytes, but its text ends at the first, so it is as empty as a file
        // without bytes.
        QTest::newRow("NUL first") << QByteArray("\0after", 6);
    }

    void anEmptyDictionaryIsReported()
    {
        QFETCH(QByteArray, bytes);
        GameFixture fixture(bytes);
        QSignalSpy loaded(&fixture.dictionary, &DictionaryController::loaded);
        fixture.loadDictionary();
        QCOMPARE(fixture.dialogs.messages, QStringList { QStringLiteral("Словарь пустой") });
        QCOMPARE(fixture.dictionary.dictionarySize(), 0);
        QVERIFY(fixture.dictionary.wordQueue().isEmpty());
        // An empty dictionary is still a completed load: the signal is sent and the size becomes
        // 0, unlike the failed load below, which changes nothing.
        QCOMPARE(loaded.count(), 1);
    }

    void aFileThatCannotBeOpenedChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("sub-folder") << "sub";
        // With no name the path is that of the dic folder itself.
        QTest::newRow("empty name") << "";
    }

    void aFileThatCannotBeOpenedChangesNothing()
    {
        QFETCH(QString, name);
        GameFixture fixture;
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        fixture.loadDictionary();
        // Makes the queue two entries long against a size of three, so a failed load that refilled
        // the queue would be noticed.
        fixture.dictionary.wordQueue().removeAt(0);
        // Created after the first load, so any signal it counts comes from the failed one.
        QSignalSpy loaded(&fixture.dictionary, &DictionaryController::loaded);
        fixture.dictionaryName.value = name;
        // Calls the controller directly, where the failure reaches the caller and no dialog
        // appears. Through fixture.loadDictionary() it becomes a dialog message, as the next test
        // shows.
        const QString message = failureOf([&] { fixture.dictionary.loadDictionary(); });
        const QString path = fixture.folder() + QStringLiteral("dic/") + name;
        QVERIFY2(
            message.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)), qPrintable(message));
        QVERIFY(message.size() > path.size() + 20); // the system's reason follows
        QCOMPARE(fixture.dictionary.dictionarySize(), 3);
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList({ "пёс", "*note" }));
        QCOMPARE(loaded.count(), 0);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }

    void aMissingFolderFailsTheLoad()
    {
        GameFixture fixture;
        QDir(fixture.folder() + QStringLiteral("dic")).removeRecursively();
        fixture.loadDictionary();
        QCOMPARE(fixture.dialogs.messages.size(), 1);
        QVERIFY2(
            fixture.dialogs.messages[0].startsWith(QStringLiteral("Cannot open file \"%1\". ")
                                                       .arg(fixture.folder() + QStringLiteral("dic/dict"))),
            qPrintable(fixture.dialogs.messages[0]));
        QCOMPARE(fixture.dictionary.dictionarySize(), 0);
    }

    void theRefillReadsTheFileAgainButKeepsTheSize()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.submit(QStringLiteral("!поехали"));
        // The new file has four entries against the three loaded, so a count of four can come only
        // from reading it again.
        fixture.writeFile(QStringLiteral("dic/dict"), "a\nb\nc\nd\n");
        for (int i = 0; i < 3; ++i)
            fixture.game.askQuestion();
        QCOMPARE(fixture.dictionary.wordQueue().count(), 4);
        QCOMPARE(fixture.dictionary.dictionarySize(), 3);
        QVERIFY(fixture.view.bodies().contains(bot(QStringLiteral("Словарь перезагружен!"))));
    }

    void theRefillSaysSoThenReads()
    {
        GameFixture fixture;
        fixture.loadDictionary();
        fixture.writeFile(QStringLiteral("dic/dict"), "x\ny\n");
        fixture.dictionary.refillWordQueue();
        // The announcement is followed by one empty line in the view.
        QCOMPARE(
            fixture.view.bodies(), QStringList({ bot(QStringLiteral("Словарь перезагружен!")), QString() }));
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList({ "x", "y" }));
        QCOMPARE(fixture.dictionary.dictionarySize(), 3);

        fixture.dictionaryName.value = QStringLiteral("missing");
        const QString message = failureOf([&] { fixture.dictionary.refillWordQueue(); });
        QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\". ")
                                        .arg(fixture.folder() + QStringLiteral("dic/missing"))),
            qPrintable(message));
        // The refill failed on opening the file, and the queue keeps the entries it had.
        QCOMPARE(fixture.dictionary.wordQueue().toList(), QStringList({ "x", "y" }));
    }

    void theEditButtonOpensOnlyAnExistingFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the chosen file") << "dict" << true;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("sub-folder") << "sub" << false;
        QTest::newRow("empty name") << "" << false;
    }

    // For a name that is no regular file the button does nothing: neither a signal nor a message.
    void theEditButtonOpensOnlyAnExistingFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        GameFixture fixture;
        QDir(fixture.folder()).mkpath(QStringLiteral("dic/sub"));
        QSignalSpy requested(&fixture.dictionary, &DictionaryController::editRequested);
        fixture.dictionaryName.value = name;
        fixture.dictionary.openInEditor();
        QCOMPARE(requested.count(), opens ? 1 : 0);
        // Looked at only when a signal is expected, since the spy's list is empty otherwise.
        if (opens)
            QCOMPARE(requested.at(0).at(0).toString(), fixture.folder() + QStringLiteral("dic/") + name);
        QVERIFY(fixture.dialogs.messages.isEmpty());
    }
};

// Starts a QCoreApplication, so these tests need no display. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
