#pragma once

#include "core/platform/CheckOption.h"
#include "core/platform/Clock.h"
#include "core/platform/Dialogs.h"
#include "core/platform/RandomSource.h"
#include "core/platform/TextField.h"
#include "core/platform/TimerEngine.h"
#include "core/platform/TimerFactory.h"
#include "core/sound/SoundPlayer.h"

#include <QList>
#include <QPointer>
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
    std::optional<int> chooseColour(int initial) override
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
    QList<int> colourRequests; // 0x00BBGGRR
    std::optional<int> nextColour;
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

// A timer engine that ticks only when the test says so.
class FakeTimerEngine : public TimerEngine
{
public:
    using TimerEngine::TimerEngine;
    void start(int milliseconds) override
    {
        running = true;
        interval = milliseconds;
        ++starts;
    }
    void stop() override { running = false; }
    // One expiry of the count, as the real timer would deliver it.
    void fire()
    {
        if (running)
            Q_EMIT timeout();
    }

    bool running = false;
    int interval = 0;
    int starts = 0;
};

// Makes fake engines and keeps them in the order they were made: for the game,
// the question delay first, then the answer time-out.
class FakeTimers : public TimerFactory
{
public:
    TimerEngine* createEngine(QObject* parent) override
    {
        auto* engine = new FakeTimerEngine(parent);
        engines.append(engine);
        return engine;
    }
    FakeTimerEngine& engine(qsizetype index) { return *engines.at(index); }

    QList<QPointer<FakeTimerEngine>> engines;
};

// A control's text as the rules see it.
class FakeTextField : public TextField
{
public:
    explicit FakeTextField(QString text = {})
        : value(std::move(text))
    {
    }
    QString text() const override { return value; }
    void setText(const QString& text) override { value = text; }
    QString value;
};

class FakeCheckOption : public CheckOption
{
public:
    bool isChecked() const override { return checked; }
    bool checked = true;
};
