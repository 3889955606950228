#pragma once

#include "sound/SoundPlayer.h"
#include "toolkit/Clock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/RandomSource.h"

#include <QColor>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

// A clock that tests move by hand.
class FakeClock : public Clock
{
public:
    QTime timeOfDay() const override { return m_time.addMSecs(int((m_ms - Start) % (24 * 3600 * 1000))); }
    qint64 monotonicMs() const override { return m_ms; }
    void advance(qint64 ms) { m_ms += ms; }

private:
    static constexpr qint64 Start = 1000000;
    QTime m_time { 12, 34, 56 };
    qint64 m_ms = Start;
};

// Random draws answered from a queue; an empty queue answers 0. Records every range asked.
class FakeRandom : public RandomSource
{
public:
    quint32 draw(quint32 n) override
    {
        ranges.push_back(n);
        if (answers.empty())
            return 0;
        const quint32 value = answers.front();
        answers.pop_front();
        return n == 0 ? 0 : value % n;
    }
    std::deque<quint32> answers;
    std::vector<quint32> ranges;
};

// Dialogs that record what they showed and answer what the test prepared.
class FakeDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override
    {
        messages.append(text);
        if (onMessage)
            onMessage(text);
    }
    std::optional<QColor> chooseColour(const QColor& initial) override
    {
        colourRequests.append(initial);
        auto answer = nextColour;
        nextColour.reset();
        return answer;
    }
    std::optional<QString> chooseSoundFile() override
    {
        ++fileRequests;
        auto answer = nextFile;
        nextFile.reset();
        return answer;
    }

    QStringList messages;
    std::function<void(const QString&)> onMessage;
    QList<QColor> colourRequests;
    std::optional<QColor> nextColour;
    int fileRequests = 0;
    std::optional<QString> nextFile;
};

// Records which sound was played, in order.
class FakeSoundPlayer : public SoundPlayer
{
public:
    void prepare(const QString& path) override { prepared.append(path); }
    void play(const QString& path) override { played.append(path); }
    QStringList prepared;
    QStringList played;
};
