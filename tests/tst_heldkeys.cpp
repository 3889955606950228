#include "core/game/HeldKeys.h"

#include <QTest>

#include <functional>

// Which stamp a key event's copy without a stamp is given: the one of the oldest held key
// of its receiver that it equals in every field, and never one of another key.
class TestHeldKeys : public QObject
{
    Q_OBJECT

private:
    // A key by its letter: its press, typing the letter, from a scan code of its own.
    static HeldKeys::Key key(char letter, bool press = true)
    {
        HeldKeys::Key key;
        key.press = press;
        key.key = QChar(letter).toUpper().unicode();
        key.text = QString(QChar(letter));
        key.scanCode = quint32(letter) - 'a' + 30;
        key.virtualKey = quint32(letter);
        return key;
    }

private Q_SLOTS:
    void copyEqualsItsOriginal_data()
    {
        QTest::addColumn<std::function<void(HeldKeys::Key&)>>("change");
        QTest::addColumn<quintptr>("receiver");
        QTest::addColumn<bool>("stamped");
        const auto same = [](HeldKeys::Key&) {};
        QTest::newRow("the same key") << std::function<void(HeldKeys::Key&)>(same) << quintptr(1) << true;
        QTest::newRow("another receiver")
            << std::function<void(HeldKeys::Key&)>(same) << quintptr(2) << false;
        const std::pair<const char*, std::function<void(HeldKeys::Key&)>> changes[] = {
            { "its release", [](HeldKeys::Key& k) { k.press = false; } },
            { "another key code", [](HeldKeys::Key& k) { k.key = Qt::Key_Return; } },
            { "another text", [](HeldKeys::Key& k) { k.text = QStringLiteral("\r"); } },
            { "no text", [](HeldKeys::Key& k) { k.text.clear(); } },
            { "with Shift", [](HeldKeys::Key& k) { k.modifiers = Qt::ShiftModifier; } },
            { "another scan code", [](HeldKeys::Key& k) { k.scanCode = 36; } },
            { "another native key", [](HeldKeys::Key& k) { k.virtualKey = 0xff0d; } },
            { "other native modifiers", [](HeldKeys::Key& k) { k.nativeModifiers = 2; } },
            { "auto-repeated", [](HeldKeys::Key& k) { k.autoRepeat = true; } },
            { "a count of two", [](HeldKeys::Key& k) { k.count = 2; } },
        };
        for (const auto& [name, change] : changes)
            QTest::newRow(name) << change << quintptr(1) << false;
    }

    void copyEqualsItsOriginal()
    {
        QFETCH(std::function<void(HeldKeys::Key&)>, change);
        QFETCH(quintptr, receiver);
        QFETCH(bool, stamped);
        HeldKeys held;
        held.hold(key('a'), 1, 5000);
        HeldKeys::Key copy = key('a');
        change(copy);
        QCOMPARE(held.takeStamp(copy, receiver), stamped ? std::optional<quint64>(5000) : std::nullopt);
        // A copy that is none keeps the original waiting for its own.
        QCOMPARE(held.held(), stamped ? 0 : 1);
    }

    // Steps: "hold a@1 100" holds the press of A from receiver 1 with stamp 100, "up a@1 100"
    // its release; "copy a@1 100" is a copy given to receiver 1 that must get stamp 100
    // ("- " for none), "copyup" that of a release.
    void sequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("nothing held") << QStringList { "copy a@1 -" };
        QTest::newRow("a key without a stamp is not held") << QStringList { "hold a@1 0", "copy a@1 -" };
        QTest::newRow("press and release")
            << QStringList { "hold a@1 100", "up a@1 130", "copy a@1 100", "copyup a@1 130" };
        QTest::newRow("the same key twice: in order")
            << QStringList { "hold a@1 100", "hold a@1 150", "copy a@1 100", "copy a@1 150", "copy a@1 -" };
        QTest::newRow("a stamp is given once")
            << QStringList { "hold a@1 100", "copy a@1 100", "copy a@1 -" };
        QTest::newRow("a taken key gets no copy later")
            << QStringList { "hold a@1 100", "hold b@1 120", "copy b@1 120", "hold a@1 200", "copy a@1 200" };
        QTest::newRow("the keys held before a copy's original are dropped, of every receiver")
            << QStringList { "hold a@2 90", "hold a@1 100", "hold b@1 120", "copy b@1 120", "copy a@1 -",
                   "copy a@2 -" };
        QTest::newRow("a copy never takes a later key's stamp")
            << QStringList { "hold a@1 100", "hold b@1 120", "copy c@1 -", "copy a@1 100", "copy b@1 120" };
        QTest::newRow("two receivers")
            << QStringList { "hold a@1 100", "hold a@2 110", "copy a@2 110", "copy a@1 -" };
    }

    void sequences()
    {
        QFETCH(QStringList, steps);
        HeldKeys held;
        for (const QString& step : steps) {
            const QStringList parts = step.split(QLatin1Char(' '));
            const QStringList target = parts.at(1).split(QLatin1Char('@'));
            const bool press = parts.at(0) == u"hold" || parts.at(0) == u"copy";
            const HeldKeys::Key k = key(target.at(0).at(0).toLatin1(), press);
            const quintptr receiver = target.at(1).toUInt();
            if (parts.at(0).startsWith(u"copy")) {
                // "-": no stamp; otherwise the stamp given.
                const std::optional<quint64> stamp = held.takeStamp(k, receiver);
                if (parts.at(2) == u"-")
                    QVERIFY2(!stamp, qPrintable(step));
                else
                    QVERIFY2(stamp && *stamp == parts.at(2).toULongLong(), qPrintable(step));
            } else {
                held.hold(k, receiver, parts.at(2).toULongLong());
            }
        }
    }

    // Keys whose copies never come (a listener took them all) are not kept for ever.
    void keptAtMost()
    {
        HeldKeys held;
        for (int i = 1; i <= HeldKeys::Kept + 10; ++i)
            held.hold(key('a'), 1, quint64(i));
        QCOMPARE(held.held(), HeldKeys::Kept);
        QCOMPARE(held.takeStamp(key('a'), 1), std::optional<quint64>(11));
    }
};

QTEST_APPLESS_MAIN(TestHeldKeys)
#include "tst_heldkeys.moc"
