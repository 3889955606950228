// The game's wall-clock figures, measured through its own code: the window as the
// program builds it, shown at 800 × 450, lines written through ChatWriter, answers
// typed as Enter key events, changes made through the window's handlers. Each
// figure is printed with its budget; the exit code is the number of budgets missed.
#include "core/chat/ChatLine.h"
#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryController.h"
#include "core/game/GameController.h"
#include "core/platform/Dialogs.h"
#include "core/platform/GameTimer.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/SystemTimers.h"
#include "core/sound/SoundPlayer.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/window/MainWindow.h"
#include "ui/window/SettingsPanel.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

class QuietDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override { messages.append(text); }
    std::optional<int> chooseColour(int) override { return std::nullopt; }
    std::optional<QString> chooseSoundFile() override { return std::nullopt; }
    QStringList messages;
};

class SilentPlayer : public SoundPlayer
{
public:
    void prepare(const QString&) override { }
    void play(const QString&) override { }
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[index];
}

double maximum(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Handles events until a pass of the event loop finds none.
void runUntilIdle()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    while (dispatcher->processEvents(QEventLoop::AllEvents)) { }
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

struct Figure
{
    QString name;
    QString measured;
    QString budget;
    bool met;
};

std::vector<Figure> figures;

void report(const QString& name, const QString& measured, const QString& budget, bool met)
{
    figures.push_back({ name, measured, budget, met });
    std::printf("%-4s %s\n       measured: %s\n       budget:   %s\n", met ? "ok" : "MISS", qPrintable(name),
        qPrintable(measured), qPrintable(budget));
    std::fflush(stdout);
}

QString ms(double value, int digits = 2)
{
    return QString::number(value, 'f', digits) + QStringLiteral(" ms");
}

const QString Letters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюя");

QString randomWord(QRandomGenerator& random, int minLength, int maxLength)
{
    const int length = int(random.bounded(minLength, maxLength + 1));
    QString word;
    for (int i = 0; i < length; ++i)
        word += Letters.at(int(random.bounded(Letters.size())));
    return word;
}

// A Windows-1251 dictionary of the given number of entries, a third of them with an explanation.
void writeDictionary(const QString& path, int entries)
{
    QRandomGenerator random(entries);
    QByteArray bytes;
    bytes.reserve(qsizetype(entries) * 18);
    QStringEncoder cp1251("windows-1251");
    for (int i = 0; i < entries; ++i) {
        QString line = randomWord(random, 4, 10);
        if (i % 3 == 0)
            line += u'*' + QStringLiteral("note%1").arg(i % 1000);
        bytes += cp1251.encode(line);
        bytes += "\r\n";
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A program folder with the shipped dictionary and, unless it is a fresh installation's,
// the generated ones.
class Folder
{
public:
    enum Contents { WithGenerated, ShippedOnly };
    explicit Folder(Contents contents = WithGenerated)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("dic"));
        QFile::copy(QStringLiteral(LEXIQUESTER_SOURCE_DIR "/dic/dict"), path(QStringLiteral("dic/dict")));
        if (contents == ShippedOnly)
            return;
        writeDictionary(path(QStringLiteral("dic/words100k")), 100000);
        writeDictionary(path(QStringLiteral("dic/words1m")), 1000000);
    }
    QString folder() const { return m_dir.path() + u'/'; }
    QString path(const QString& name) const { return folder() + name; }

private:
    QTemporaryDir m_dir;
};

// A game window as the program builds it, with real clock, timers and random
// draws; only the sounds are silent and the message boxes answer at once.
class Game
{
public:
    explicit Game(const Folder& folder)
    {
        window = std::make_unique<MainWindow>(ProgramPlaces(folder.folder()),
            MainWindowServices { &dialogs, nullptr, nullptr, &player, nullptr });
        window->resize(800, 450);
        window->show();
        window->activateWindow();
        window->inputLine().setFocus();
        runUntilIdle();
    }
    Transcript& transcript() { return window->transcript(); }
    InputLine& input() { return window->inputLine(); }
    ChatWriter& chat() { return window->chat(); }
    GameController& game() { return window->game(); }

    // Fills the transcript to the given count with lines like the game writes, following
    // the end as the game does, the event loop running between batches as between turns.
    void fillTo(int lines)
    {
        ChatWriter& writer = chat();
        int i = transcript().lineCount();
        while (transcript().lineCount() < lines) {
            transcript().appendLine(writer.botLine(QStringLiteral("строка номер %1 истории чата").arg(++i)));
            if (i % 1000 == 0 || transcript().lineCount() == lines) {
                transcript().followEnd();
                runUntilIdle();
            }
        }
    }
    void pressEnter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&input(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(&input(), &release);
    }
    void type(const QString& line)
    {
        input().setText(line);
        pressEnter();
    }
    void chooseDictionary(const QString& name)
    {
        window->settingsPanel().dictionaryBox->setEditText(name);
        window->DictionaryBoxChange();
    }
    void chooseSize(const QString& size)
    {
        window->settingsPanel().sizeBox->setEditText(size);
        window->SizeBoxChange();
    }
    void chooseFont(const QString& face)
    {
        window->settingsPanel().fontBox->setEditText(face);
        window->FontBoxChange();
    }

    QuietDialogs dialogs;
    SilentPlayer player;
    std::unique_ptr<MainWindow> window;
};

// The cost of one bot line written with nothing painted after it.
double botLineCost(Game& game, int number)
{
    QElapsedTimer timer;
    timer.start();
    game.chat().sayBotLine(QStringLiteral("реплика бота номер %1").arg(number), false);
    return msSince(timer);
}

void measureTranscriptMemoryAndFlatness(const Folder& folder)
{
    Game small(folder);
    small.fillTo(1000);
    Game large(folder);
    const long before = residentBytes();
    const int startLines = large.transcript().lineCount();
    large.fillTo(300000);
    const long after = residentBytes();
    const double perLine = double(after - before) / double(large.transcript().lineCount() - startLines);
    // Side by side: a line to each transcript in turn, so that both medians are taken
    // on the same machine at the same moments.
    std::vector<double> smallCosts;
    std::vector<double> largeCosts;
    for (int i = 0; i < 3000; ++i) {
        smallCosts.push_back(botLineCost(small, i));
        largeCosts.push_back(botLineCost(large, i));
    }
    runUntilIdle();
    const double at1k = median(smallCosts);
    const double at300k = median(largeCosts);

    report(QStringLiteral("one bot line, no paint (at 1k and 300k lines)"),
        QStringLiteral("%1 at 1k, %2 at 300k; 300k ÷ 1k = %3")
            .arg(ms(at1k, 3), ms(at300k, 3), QString::number(at300k / at1k, 'f', 2)),
        QStringLiteral("< 0.1 ms, 300k ÷ 1k ≤ 1.2"), at1k < 0.1 && at300k < 0.1 && at300k / at1k <= 1.2);
    report(QStringLiteral("memory per transcript line at 300k lines"),
        QStringLiteral("%1 B").arg(perLine, 0, 'f', 0), QStringLiteral("≤ 1 KB"), perLine <= 1024);
}

void measureAnswers(Game& game)
{
    game.chooseDictionary(QStringLiteral("words100k"));
    game.type(QStringLiteral("!поехали"));
    std::vector<double> costs;
    QElapsedTimer timer;
    bool scoreWritten = true;
    for (int i = 0; i < 400; ++i) {
        game.window->Timer1Timer();
        runUntilIdle();
        game.input().setText(game.game().session().currentWord);
        timer.start();
        game.pressEnter();
        costs.push_back(msSince(timer));
        scoreWritten = scoreWritten && game.transcript().lastLine().contains(QStringLiteral("Общие очки"));
        runUntilIdle();
    }
    game.type(QStringLiteral("!пауза"));
    runUntilIdle();
    const double p50 = median(costs);
    const double p99 = percentile(costs, 99);
    report(QStringLiteral("Enter on a correct answer → score line written, 100,000-line transcript"),
        QStringLiteral("median %1, p99 %2%3")
            .arg(ms(p50, 3), ms(p99, 2), scoreWritten ? "" : " (NO SCORE LINE)"),
        QStringLiteral("median < 0.5 ms"), p50 < 0.5 && scoreWritten);
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void measureLineWithRepaint(Game& game)
{
    auto* counter = new PaintCounter(game.transcript().viewport());
    std::vector<double> costs;
    QElapsedTimer timer;
    int painted = 0;
    for (int i = 0; i < 300; ++i) {
        const int paintsBefore = counter->paints;
        timer.start();
        game.chat().sayBotLine(QStringLiteral("реплика с перерисовкой %1").arg(i), false);
        runUntilIdle();
        costs.push_back(msSince(timer));
        painted += counter->paints > paintsBefore ? 1 : 0;
    }
    delete counter;
    const double p50 = median(costs);
    report(QStringLiteral("one appended line with its repaint, 100,000 lines"),
        QStringLiteral("median %1 (%2 of 300 painted)").arg(ms(p50, 2)).arg(painted),
        QStringLiteral("< 3 ms"), p50 < 3 && painted == 300);
}

// A long history keeps only its latest lines in the document: the batches that leave it
// as the game goes on and come back as the player scrolls up, each until the event loop
// is idle, painted.
void measureHistoryBatches(Game& game)
{
    Transcript& transcript = game.transcript();
    QScrollBar* bar = transcript.verticalScrollBar();
    std::vector<double> out;
    std::vector<double> back;
    QElapsedTimer timer;
    for (int i = 0; out.size() < 5 && i < 100000; ++i) {
        game.chat().sayBotLine(QStringLiteral("ещё одна строка игры %1").arg(i), false);
        const int before = transcript.linesTakenOut();
        timer.start();
        runUntilIdle();
        if (transcript.linesTakenOut() != before)
            out.push_back(msSince(timer));
    }
    for (int i = 0; i < 5; ++i) {
        const int before = transcript.linesTakenOut();
        timer.start();
        bar->setValue(0);
        runUntilIdle();
        if (transcript.linesTakenOut() != before)
            back.push_back(msSince(timer));
    }
    bar->setValue(bar->maximum());
    runUntilIdle();
    const double outMax = maximum(out);
    const double backMax = maximum(back);
    report(QStringLiteral("a batch of %1 lines leaving the document / brought back on scrolling up, painted")
               .arg(transcript.linesKept() / 20),
        QStringLiteral("max %1 / %2 (%3 and %4 batches)")
            .arg(ms(outMax, 1), ms(backMax, 1))
            .arg(out.size())
            .arg(back.size()),
        QStringLiteral("< 16 ms (one frame)"),
        out.size() == 5 && back.size() == 5 && outMax < 16 && backMax < 16);
}

void measureRestyle(Game& game)
{
    std::vector<double> sizes;
    std::vector<double> faces;
    QElapsedTimer timer;
    const QStringList sizeTexts { QStringLiteral("14"), QStringLiteral("8") };
    const QStringList faceTexts { QStringLiteral("Verdana"), QStringLiteral("Tahoma") };
    for (int i = 0; i < 6; ++i) {
        timer.start();
        game.chooseSize(sizeTexts[i % 2]);
        runUntilIdle();
        sizes.push_back(msSince(timer));
        timer.start();
        game.chooseFont(faceTexts[i % 2]);
        runUntilIdle();
        faces.push_back(msSince(timer));
    }
    const double size = median(sizes);
    const double face = median(faces);
    report(
        QStringLiteral("text size / font change, 100,000 lines written (%1 in the document), until the event "
                       "loop is idle")
            .arg(game.transcript().document()->blockCount()),
        QStringLiteral("%1 / %2").arg(ms(size, 1), ms(face, 1)), QStringLiteral("< 100 ms"),
        size < 100 && face < 100);
}

// Key presses arrive from outside the GUI thread, as the window system's input does,
// while lines are written every 100 ms and the text size changes every second; each
// key's wait is the time from its arrival to the input line.
class KeyWatch : public QObject
{
public:
    explicit KeyWatch(QWidget* input)
        : QObject(input)
    {
        clock.start();
        input->installEventFilter(this);
    }
    QMutex mutex;
    std::deque<qint64> posted;
    std::vector<double> waits;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QMutexLocker lock(&mutex);
            if (!posted.empty()) {
                waits.push_back(double(clock.nsecsElapsed() - posted.front()) / 1e6);
                posted.pop_front();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void measureKeyLatency(Game& game)
{
    auto* watch = new KeyWatch(&game.input());
    QTimer lines;
    int n = 0;
    QObject::connect(&lines, &QTimer::timeout, [&] {
        game.chat().sayBotLine(QStringLiteral("строка под нагрузкой %1").arg(++n), false);
        game.input().clear();
    });
    lines.start(100);
    QTimer sizes;
    int flip = 0;
    QObject::connect(&sizes, &QTimer::timeout, [&] { game.chooseSize(++flip % 2 ? "12" : "8"); });
    sizes.start(1000);
    std::atomic<bool> typing = true;
    QWidget* input = &game.input();
    std::unique_ptr<QThread> typist(QThread::create([&] {
        QRandomGenerator random(7);
        while (typing) {
            QThread::msleep(random.bounded(15, 60));
            auto* press = new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QElapsedTimer now;
            now.start();
            press->setTimestamp(quint64(now.msecsSinceReference()));
            {
                const QMutexLocker lock(&watch->mutex);
                watch->posted.push_back(watch->clock.nsecsElapsed());
                QCoreApplication::postEvent(input, press);
            }
            QCoreApplication::postEvent(
                input, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        }
    }));
    typist->start();
    QEventLoop loop;
    QTimer::singleShot(12000, &loop, &QEventLoop::quit);
    loop.exec();
    typing = false;
    typist->wait();
    lines.stop();
    sizes.stop();
    runUntilIdle();
    const std::vector<double> waits = watch->waits;
    delete watch;
    const double p99 = percentile(waits, 99);
    report(QStringLiteral(
               "key press → input line gets it, 100k lines, a line every 100 ms, a size change every second"),
        QStringLiteral("p99 %1, max %2 (%3 keys)").arg(ms(p99, 1), ms(maximum(waits), 1)).arg(waits.size()),
        QStringLiteral("p99 < 16 ms"), p99 < 16);
}

void measureGameTimer(Game& game)
{
    SystemTimers timers;
    QObject owner;
    GameTimer timer(200, timers.createEngine(&owner));
    QElapsedTimer clock;
    std::vector<double> lateness;
    int expiries = 0;
    QObject::connect(&timer, &GameTimer::expired, [&] {
        ++expiries;
        lateness.push_back(std::max(0.0, msSince(clock) - 200.0 * expiries));
    });
    QTimer lines;
    QObject::connect(&lines, &QTimer::timeout,
        [&] { game.chat().sayBotLine(QStringLiteral("строка рядом с таймером"), false); });
    lines.start(100);
    clock.start();
    timer.arm();
    while (expiries < 30)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.disarm();
    lines.stop();
    runUntilIdle();
    report(QStringLiteral("a 200 ms game timer, lateness (lines written every 100 ms)"),
        QStringLiteral("p50 %1, max %2").arg(ms(median(lateness), 1), ms(maximum(lateness), 1)),
        QStringLiteral("< 30 ms"), maximum(lateness) < 30);
}

double iconvMs(const QString& path)
{
    QProcess iconv;
    iconv.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    iconv.start(QStringLiteral("iconv"),
        { QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
            path });
    iconv.waitForFinished(-1);
    return msSince(timer);
}

void measureDictionaries(Game& game, const Folder& folder)
{
    std::vector<double> loads1m;
    std::vector<double> loads100k;
    std::vector<double> iconvs;
    QElapsedTimer timer;
    for (int i = 0; i < 5; ++i) {
        timer.start();
        game.chooseDictionary(QStringLiteral("words1m"));
        loads1m.push_back(msSince(timer));
        iconvs.push_back(iconvMs(folder.path(QStringLiteral("dic/words1m"))));
        timer.start();
        game.chooseDictionary(QStringLiteral("words100k"));
        loads100k.push_back(msSince(timer));
        runUntilIdle();
    }
    const double load1m = median(loads1m);
    const double load100k = median(loads100k);
    const double iconv = median(iconvs);
    const bool loaded = game.window->dictionary().dictionarySize() == 100000;
    report(QStringLiteral(
               "1,000,000-entry Windows-1251 dictionary load ÷ iconv -f CP1251 -t UTF-8 of the same file"),
        QStringLiteral("%1 (%2 vs %3)%4")
            .arg(QString::number(load1m / iconv, 'f', 2), ms(load1m, 0), ms(iconv, 0),
                loaded ? "" : " (NOT LOADED)"),
        QStringLiteral("≤ 1.2"), load1m / iconv <= 1.2 && loaded);
    report(QStringLiteral("the same, 1M ÷ 100k entries"),
        QStringLiteral("%1 (%2 vs %3)")
            .arg(QString::number(load1m / load100k, 'f', 2), ms(load1m, 0), ms(load100k, 1)),
        QStringLiteral("≤ 10.5"), load1m / load100k <= 10.5);

    // The question that takes the last entry of a pass reads the file again.
    game.chooseDictionary(QStringLiteral("words1m"));
    std::vector<double> refills;
    bool refilled = true;
    for (int i = 0; i < 3; ++i) {
        WordQueue& queue = game.window->dictionary().wordQueue();
        while (queue.count() > 1)
            queue.removeAt(queue.count() - 1);
        timer.start();
        game.window->Timer1Timer();
        refills.push_back(msSince(timer));
        refilled = refilled && queue.count() == 1000000;
        runUntilIdle();
    }
    // The same when the player has edited the file during the pass: read and decoded anew.
    std::vector<double> rereads;
    for (int i = 0; i < 3; ++i) {
        QFile file(folder.path(QStringLiteral("dic/words1m")));
        file.open(QIODevice::Append);
        file.write(QByteArray("added") + QByteArray::number(i) + "\r\n");
        file.close();
        WordQueue& queue = game.window->dictionary().wordQueue();
        while (queue.count() > 1)
            queue.removeAt(queue.count() - 1);
        timer.start();
        game.window->Timer1Timer();
        rereads.push_back(msSince(timer));
        refilled = refilled && queue.count() == 1000001 + i;
        runUntilIdle();
    }
    game.type(QStringLiteral("!пауза"));
    runUntilIdle();
    const double refill = median(refills);
    const double reread = median(rereads);
    report(
        QStringLiteral("the question that empties the queue at 1M entries (refill): file unchanged; edited"),
        QStringLiteral("%1; %2%3").arg(ms(refill, 1), ms(reread, 1), refilled ? "" : " (NOT REFILLED)"),
        QStringLiteral("< 100 ms"), refill < 100 && reread < 100 && refilled);
}

// One question cycle: the question, then the correct answer typed and sent.
void questionCycle(Game& game, std::vector<double>& events)
{
    QElapsedTimer timer;
    timer.start();
    game.window->Timer1Timer();
    events.push_back(msSince(timer));
    game.input().setText(game.game().session().currentWord);
    timer.start();
    game.pressEnter();
    events.push_back(msSince(timer));
}

void measureTenThousandQuestions(const Folder& folder)
{
    // Two games side by side: the last 500 question cycles of one that has asked 10,000
    // questions are timed in turns with the first 500 of a fresh one, a few cycles at a
    // time, so that both groups meet the same load of the shared machine. Timed one after
    // the other, seconds apart, a change of the machine's load between the groups decided
    // the figure (0.7 to 2.3 over six runs of one build).
    constexpr int Questions = 10000;
    constexpr int Timed = 500;
    constexpr int Turn = 25;
    Game grown(folder);
    Game fresh(folder);
    for (Game* game : { &grown, &fresh }) {
        game->chooseDictionary(QStringLiteral("words100k"));
        game->type(QStringLiteral("!поехали"));
    }
    std::vector<double> untimed;
    for (int i = 0; i < Questions - Timed; ++i) {
        questionCycle(grown, untimed);
        if (i % 10 == 0)
            runUntilIdle();
    }
    runUntilIdle();
    std::vector<double> firstEvents;
    std::vector<double> lastEvents;
    for (int done = 0; done < Timed; done += Turn) {
        for (int i = 0; i < Turn; ++i) {
            questionCycle(fresh, firstEvents);
            if (i % 10 == 0)
                runUntilIdle();
        }
        runUntilIdle();
        for (int i = 0; i < Turn; ++i) {
            questionCycle(grown, lastEvents);
            if (i % 10 == 0)
                runUntilIdle();
        }
        runUntilIdle();
    }
    const int lines = grown.transcript().lineCount();
    for (Game* game : { &grown, &fresh })
        game->type(QStringLiteral("!пауза"));
    runUntilIdle();
    // Each group by its median cycle, so that one stall of the shared machine does not
    // decide the figure; the sums are shown beside.
    // A question and its answer make one cycle; 500 cycles are 1,000 events.
    const auto cycles = [](const std::vector<double>& group) {
        std::vector<double> sums;
        for (size_t i = 0; i + 1 < group.size(); i += 2)
            sums.push_back(group[i] + group[i + 1]);
        return sums;
    };
    const double first = median(cycles(firstEvents)) / 2;
    const double last = median(cycles(lastEvents)) / 2;
    report(QStringLiteral("10,000 questions, last 1,000 events ÷ first 1,000 (medians)"),
        QStringLiteral("%1 (%2 vs %3 per event; sums %4 vs %5; %6 lines at the end)")
            .arg(QString::number(last / first, 'f', 2), ms(last, 3), ms(first, 3),
                ms(std::accumulate(lastEvents.begin(), lastEvents.end(), 0.0), 0),
                ms(std::accumulate(firstEvents.begin(), firstEvents.end(), 0.0), 0))
            .arg(lines),
        QStringLiteral("≤ 1.2"), last / first <= 1.2);
}

// Milliseconds from the start of the process to its "frame" line, or -1.
double startUpMs(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        if (process.canReadLine() && process.readLine().startsWith("frame"))
            break;
        process.waitForReadyRead(5000);
        if (timer.elapsed() > 20000)
            return -1;
    }
    const double elapsed = msSince(timer);
    process.waitForFinished(5000);
    return process.exitCode() == 0 ? elapsed : -1;
}

struct StartUp
{
    double game;
    double bare;
};

StartUp measureStartUps(const Folder& folder, const QProcessEnvironment& environment)
{
    const QString dir = QCoreApplication::applicationDirPath();
    std::vector<double> games;
    std::vector<double> bares;
    // Fifteen pairs: on a shared machine a start now and then takes twice its time.
    for (int i = 0; i < 15; ++i) {
        games.push_back(
            startUpMs(dir + QStringLiteral("/bench_start_game"), { folder.folder() }, environment));
        bares.push_back(startUpMs(dir + QStringLiteral("/bench_start_bare"), {}, environment));
    }
    // The first pair warms the caches.
    games.erase(games.begin());
    bares.erase(bares.begin());
    return { median(games), median(bares) };
}

// An X server of its own, for the start-up to the window's map.
class XServer
{
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_process.start(xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x800x24") });
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < 10000)
            m_process.waitForReadyRead(1000);
        const QByteArray number = m_process.readLine().trimmed();
        if (!number.isEmpty())
            display = u':' + QString::fromLatin1(number);
    }
    ~XServer()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString display;

private:
    QProcess m_process;
};

void measureStartUp(const Folder& folder, const QString& runtimeDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const StartUp offscreen = measureStartUps(folder, environment);
    const double offscreenRatio = offscreen.game / offscreen.bare;
    const bool offscreenMet = offscreen.game > 0 && offscreen.bare > 0 && offscreenRatio <= 3.0;
    report(QStringLiteral("start-up to the first frame ÷ a bare Qt Widgets window, offscreen"),
        QStringLiteral("%1 (%2 vs %3)")
            .arg(QString::number(offscreenRatio, 'f', 2), ms(offscreen.game, 1), ms(offscreen.bare, 1)),
        QStringLiteral("≤ 3.0"), offscreenMet);

    XServer server;
    if (server.display.isEmpty()) {
        report(QStringLiteral("start-up to the window's map ÷ a bare Qt Widgets window, Xvfb"),
            QStringLiteral("not measured: no Xvfb"), QStringLiteral("≤ 1.7"), false);
        return;
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server.display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const StartUp xvfb = measureStartUps(folder, environment);
    const double xvfbRatio = xvfb.game / xvfb.bare;
    report(QStringLiteral("start-up to the window's map ÷ a bare Qt Widgets window, Xvfb"),
        QStringLiteral("%1 (%2 vs %3)")
            .arg(QString::number(xvfbRatio, 'f', 2), ms(xvfb.game, 1), ms(xvfb.bare, 1)),
        QStringLiteral("≤ 1.7"), xvfb.game > 0 && xvfb.bare > 0 && xvfbRatio <= 1.7);
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList only = app.arguments().mid(1);
    const auto wanted = [&only](const char* name) {
        return (only.isEmpty() && qstrcmp(name, "restyle") != 0 && qstrcmp(name, "lines") != 0
                   && qstrcmp(name, "longline") != 0 && qstrcmp(name, "load") != 0)
            || only.contains(QLatin1String(name));
    };

    std::printf("Lexiquester bench: %d cores (%d online), Qt %s, offscreen window 800 × 450\n\n",
        QThread::idealThreadCount(), int(sysconf(_SC_NPROCESSORS_ONLN)), qVersion());
    std::fflush(stdout);
    Folder folder;

    if (wanted("memory"))
        measureTranscriptMemoryAndFlatness(folder);
    if (wanted("window") || wanted("all")) {
        Game game(folder);
        game.fillTo(100000);
        measureAnswers(game);
        measureLineWithRepaint(game);
        measureHistoryBatches(game);
        measureRestyle(game);
        measureKeyLatency(game);
        measureGameTimer(game);
        measureDictionaries(game, folder);
    }
    if (wanted("lines")) {
        Game game(folder);
        const int lines = qEnvironmentVariableIntValue("LEXIQUESTER_BENCH_LINES");
        game.fillTo(lines > 0 ? lines : 1000);
        std::printf("bot line at %d: %.3f ms\n", game.transcript().lineCount(), botLineCost(game, 20000));
    }
    if (wanted("longline")) {
        Transcript transcript;
        transcript.resize(600, 300);
        QElapsedTimer timer;
        for (int size : { 100000, 200000, 400000 }) {
            timer.start();
            transcript.appendLine(ChatLine { QString(size, u'w') });
            std::printf("line of %d: %.1f ms\n", size, msSince(timer));
        }
        transcript.show();
        for (int size : { 100000, 200000, 400000 }) {
            timer.start();
            transcript.appendLine(ChatLine { QString(size, u'w') });
            std::printf("shown, line of %d: %.1f ms\n", size, msSince(timer));
        }
    }
    if (wanted("load")) {
        Game game(folder);
        QElapsedTimer timer;
        for (int i = 0; i < 10; ++i) {
            timer.start();
            game.chooseDictionary(i % 2 ? QStringLiteral("words100k") : QStringLiteral("words1m"));
            std::printf("load: %.1f ms\n", msSince(timer));
        }
    }
    if (wanted("restyle")) {
        Game game(folder);
        game.fillTo(100000);
        measureRestyle(game);
        measureKeyLatency(game);
    }
    if (wanted("questions"))
        measureTenThousandQuestions(folder);
    // A first start beside the shipped dictionary: the games above leave their settings,
    // a 1,000,000-entry dictionary among them, in the folder they share.
    if (wanted("startup"))
        measureStartUp(Folder(Folder::ShippedOnly), runtime.path());

    const long missed = std::count_if(figures.begin(), figures.end(), [](const Figure& f) { return !f.met; });
    std::printf("\n%ld of %zu figures within budget\n", long(figures.size()) - missed, figures.size());
    return int(missed);
}
