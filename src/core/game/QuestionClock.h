#pragma once

#include <QtGlobal>

#include <optional>

// The open question's time, as one value, on the game's monotonic clock (milliseconds):
// when the question was written and when its first frame reached the display, the start
// its answer is timed from (the first frame, or a resume), the paused time carried over,
// when the answer time-out runs out next, and the moment of the last answer or pause.
// Every operation is given the moments it needs; none depends on another having run.
class QuestionClock
{
public:
    // What an answer comes to: its time, and whether that time may set a record.
    struct Answer
    {
        int elapsed = 0;
        bool mayRecord = false;
    };

    // A question has been written at `now`: its time starts there, with nothing carried
    // over, until its first frame is shown. Returns the mark that shown() takes.
    quint64 written(qint64 now);
    // The first frame of the question that `mark` names reached the display at `now`. Its
    // start moves there, unless a pause, a resume or an answer has set it since; any other
    // question's frame changes nothing.
    void shown(quint64 mark, qint64 now);

    qint64 questionStart() const { return m_start; }
    qint64 lastMoment() const { return m_lastMoment; }
    qint64 pauseCarryOver() const { return m_carryOver; }
    // When the question's first frame reached the display; none before it has.
    std::optional<qint64> firstFrame() const { return m_firstFrame; }
    // When the answer time-out runs out next; none while no count with an interval runs.
    std::optional<qint64> timeoutDue() const { return m_timeoutDue; }

    // The answer time-out was armed at `now` with `interval` ms (0: it never runs out);
    // `freshCount` when its count starts at `now`, else it goes on a whole interval at a
    // time from the last time it was due.
    void armTimeout(quint32 interval, bool freshCount, qint64 now);
    void stopTimeout() { m_timeoutDue.reset(); }
    // A time-out handled at `now` ends a question that has run out: its moment is due.
    bool hasRunOut(qint64 now) const { return m_timeoutDue && *m_timeoutDue <= now; }
    // Whether a key at `moment` went down while the question was open: at or after its
    // start and before its time-out was due (a key exactly at the time-out is too late).
    bool wasOpenAt(qint64 moment) const;

    // The moment a line ends what began at `notBefore`: the Enter key's, unless there is
    // none or it lies before `notBefore` or after `now`; then `now`.
    static qint64 lineMoment(std::optional<qint64> enterMoment, qint64 notBefore, qint64 now);

    // The correct answer whose Enter went down at `enterMoment`, handled at `now`. Its time
    // runs from the start to the line's moment, plus the time carried over; it may set a
    // record only when the Enter (or, without a moment of its own, its handling) came at or
    // after the first frame: a word typed before the question could be seen sets none.
    Answer answer(std::optional<qint64> enterMoment, qint64 now);
    // "!пауза": the open time so far is carried over; the time-out stops.
    void pause(std::optional<qint64> enterMoment, qint64 now);
    // "!продолжим": the time runs again from the line's moment.
    void resume(std::optional<qint64> enterMoment, qint64 now);

private:
    qint64 m_start = 0;
    qint64 m_lastMoment = 0;
    qint64 m_carryOver = 0;
    std::optional<qint64> m_firstFrame;
    std::optional<qint64> m_timeoutDue;
    // The question written last, and whether its start has been set since by anything
    // but its first frame.
    quint64 m_mark = 0;
    bool m_startSet = false;
};
