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
#include "core/platform/SystemClock.h"
#include "core/platform/SystemTimers.h"
#include "core/sound/SoundPlayer.h"
#include "ui/chat/InputLine.h"
#include "ui/chat/Transcript.h"
#include "ui/platform/GameApplication.h"
#include "ui/window/MainWindow.h"
#include "ui/window/SettingsPanel.h"

#include "CheckDicRun.h"
#include "MapWatch.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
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
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include <unistd.h>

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

// A dictionary of the given number of entries, a third of them with an explanation, in
// Windows-1251 or in UTF-8.
void writeDictionary(const QString& path, int entries, const char* encoding = "windows-1251")
{
    QRandomGenerator random(entries);
    QByteArray bytes;
    bytes.reserve(qsizetype(entries) * 18);
    QStringEncoder cp1251(encoding);
    for (int i = 0; i < entries; ++i) {
        QString line = randomWord(random, 4, 10);
        if (i % 3 == 0)
            line += u'*' + QStringLiteral("note%1").arg(i % 1000);
        bytes += cp1251.encode(line);
        bytes += "\r\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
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
        writeDictionary(path(QStringLiteral("dic/utf8words1m")), 1000000, "UTF-8");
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
        scoreWritten = scoreWritten && game.transcript().lastLine().contains(QStringLiteral("Общие очки"));
        // Until the window is idle: the lines painted, the time's start and the scroll done.
        runUntilIdle();
        costs.push_back(msSince(timer));
    }
    game.type(QStringLiteral("!пауза"));
    runUntilIdle();
    const double p50 = median(costs);
    const double p99 = percentile(costs, 99);
    report(QStringLiteral("Enter on a correct answer → score line written and the window idle, 100,000-line "
                          "transcript"),
        QStringLiteral("median %1, p99 %2%3")
            .arg(ms(p50, 3), ms(p99, 2), scoreWritten ? "" : " (NO SCORE LINE)"),
        QStringLiteral("median < 5 ms (a third of a frame)"), p50 < 5 && scoreWritten);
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

double iconvMs(const QString& path, const QString& from, const QString& to)
{
    QProcess iconv;
    iconv.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    iconv.start(QStringLiteral("iconv"), { QStringLiteral("-f"), from, QStringLiteral("-t"), to, path });
    iconv.waitForFinished(-1);
    return msSince(timer);
}

// The refill at the end of a pass (the question that takes the last entry reads the file
// again), until the window is idle; edited: the player has changed the file during the
// pass, so that it is read and decoded anew. Returns the medians.
std::pair<double, double> measureRefills(Game& game, const QString& path, int entries, bool& refilled)
{
    QElapsedTimer timer;
    const auto refill = [&] {
        WordQueue& queue = game.window->dictionary().wordQueue();
        while (queue.count() > 1)
            queue.removeAt(queue.count() - 1);
        timer.start();
        game.window->Timer1Timer();
        runUntilIdle();
        return msSince(timer);
    };
    std::vector<double> unchanged;
    for (int i = 0; i < 3; ++i) {
        unchanged.push_back(refill());
        refilled = refilled && game.window->dictionary().wordQueue().count() == entries;
    }
    std::vector<double> edited;
    for (int i = 0; i < 3; ++i) {
        QFile file(path);
        if (!file.open(QIODevice::Append))
            qFatal("cannot append to %s", qPrintable(path));
        file.write(QByteArray("added") + QByteArray::number(i) + "\r\n");
        file.close();
        edited.push_back(refill());
        refilled = refilled && game.window->dictionary().wordQueue().count() == entries + 1 + i;
    }
    return { median(unchanged), median(edited) };
}

void measureDictionaries(const Folder& folder)
{
    // Each load into a window of its own in a process of its own, in turns: nothing else in
    // the window (a long chat, a dictionary loaded before) nor memory the process already
    // holds adds to one figure and not to the other. Each window starts as a first start
    // would, with the shipped dictionary.
    const auto freshLoad = [&folder](const QString& name, int entries, bool& loaded) {
        QFile::remove(folder.path(QStringLiteral("Settings.ini")));
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("loadonce"), folder.folder(), name, QString::number(entries) });
        process.waitForFinished(60000);
        const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
        const bool ok = process.exitCode() == 0 && words.size() == 2 && words.at(0) == "loaded";
        loaded = loaded && ok;
        return ok ? words.at(1).toDouble() : -1.0;
    };
    std::vector<double> loads1m;
    std::vector<double> loads100k;
    std::vector<double> loadsUtf8;
    std::vector<double> iconvs;
    std::vector<double> iconvsUtf8;
    bool loaded = true;
    // A load is a few milliseconds, mostly the kernel's copy of the file into fresh
    // pages, whose cost varies from process to process: eleven of each, for medians
    // that hold still.
    for (int i = 0; i < 11; ++i) {
        loads1m.push_back(freshLoad(QStringLiteral("words1m"), 1000000, loaded));
        iconvs.push_back(iconvMs(
            folder.path(QStringLiteral("dic/words1m")), QStringLiteral("CP1251"), QStringLiteral("UTF-8")));
        loads100k.push_back(freshLoad(QStringLiteral("words100k"), 100000, loaded));
        loadsUtf8.push_back(freshLoad(QStringLiteral("utf8words1m"), 1000000, loaded));
        iconvsUtf8.push_back(iconvMs(folder.path(QStringLiteral("dic/utf8words1m")), QStringLiteral("UTF-8"),
            QStringLiteral("UTF-16LE")));
    }
    const double load1m = median(loads1m);
    const double load100k = median(loads100k);
    const double loadUtf8 = median(loadsUtf8);
    const double iconv = median(iconvs);
    const double iconvUtf8 = median(iconvsUtf8);
    const QString notLoaded = loaded ? QString() : QStringLiteral(" (NOT LOADED)");
    report(
        QStringLiteral("1,000,000-entry Windows-1251 dictionary load ÷ iconv -f CP1251 -t UTF-8 of the same "
                       "file, fresh window"),
        QStringLiteral("%1 (%2 vs %3)%4")
            .arg(QString::number(load1m / iconv, 'f', 2), ms(load1m, 0), ms(iconv, 0), notLoaded),
        QStringLiteral("≤ 1.2"), load1m / iconv <= 1.2 && loaded);

    report(QStringLiteral("the same, 1M ÷ 100k entries, each on a fresh window in a process of its own"),
        QStringLiteral("%1 (%2 vs %3)")
            .arg(QString::number(load1m / load100k, 'f', 2), ms(load1m, 0), ms(load100k, 1)),
        QStringLiteral("≤ 10.5"), load1m / load100k <= 10.5);
    report(
        QStringLiteral("1,000,000-entry UTF-8 dictionary load ÷ iconv -f UTF-8 -t UTF-16LE of the same file"),
        QStringLiteral("%1 (%2 vs %3)%4")
            .arg(QString::number(loadUtf8 / iconvUtf8, 'f', 2), ms(loadUtf8, 0), ms(iconvUtf8, 0), notLoaded),
        QStringLiteral("≤ 1.2"), loadUtf8 / iconvUtf8 <= 1.2 && loaded);

    bool refilled = true;
    QFile::remove(folder.path(QStringLiteral("Settings.ini")));
    Game large(folder);
    large.chooseDictionary(QStringLiteral("words1m"));
    large.type(QStringLiteral("!поехали"));
    const auto [refill, reread]
        = measureRefills(large, folder.path(QStringLiteral("dic/words1m")), 1000000, refilled);
    large.chooseDictionary(QStringLiteral("utf8words1m"));
    const auto [refillUtf8, rereadUtf8]
        = measureRefills(large, folder.path(QStringLiteral("dic/utf8words1m")), 1000000, refilled);
    large.type(QStringLiteral("!пауза"));
    runUntilIdle();
    report(QStringLiteral(
               "the question that empties the queue at 1M entries (refill), until idle: file unchanged; "
               "edited; the same for UTF-8"),
        QStringLiteral("%1; %2; UTF-8 %3; %4%5")
            .arg(ms(refill, 1), ms(reread, 1), ms(refillUtf8, 1), ms(rereadUtf8, 1),
                refilled ? "" : " (NOT REFILLED)"),
        QStringLiteral("< 100 ms"),
        refill < 100 && reread < 100 && refillUtf8 < 100 && rereadUtf8 < 100 && refilled);
}

qint64 monotonicNow()
{
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

void sendKey(QWidget& input, QEvent::Type type, int key, const QString& text, qint64 stamp)
{
    QKeyEvent event(type, key, Qt::NoModifier, text);
    event.setTimestamp(quint64(stamp));
    QApplication::sendEvent(&input, &event);
}

// The GUI thread stalls between the Enter key going down and its handling (a swap storm,
// a suspended lid): the answer's moment is still the key's. Measured as the game's answer
// moment less the moment the key really went down, on the game's own clock.
void measureFairness(const Folder& folder)
{
    SystemClock clock;
    QuietDialogs dialogs;
    SilentPlayer player;
    MainWindow window(
        ProgramPlaces(folder.folder()), MainWindowServices { &dialogs, &clock, nullptr, &player });
    window.resize(800, 450);
    window.show();
    runUntilIdle();
    const qint64 gameOffset = monotonicNow() - clock.monotonicMs();
    InputLine& input = window.inputLine();
    input.setText(QStringLiteral("!поехали"));
    sendKey(input, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), monotonicNow());
    QStringList added;
    double worst = 0;
    bool answered = true;
    for (const int stall : { 200, 1500, 5000 }) {
        window.Timer1Timer();
        runUntilIdle();
        const GameSession& session = window.game().session();
        // The player types the word, each key handled as it goes down.
        for (const QChar letter : session.currentWord) {
            QThread::msleep(20);
            sendKey(input, QEvent::KeyPress, Qt::Key_A, letter, monotonicNow());
            sendKey(input, QEvent::KeyRelease, Qt::Key_A, letter, monotonicNow());
        }
        QThread::msleep(100);
        const qint64 keyDown = monotonicNow();
        QThread::msleep(quint32(stall));
        const int streak = session.streak;
        sendKey(input, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), keyDown);
        answered = answered && session.streak == streak + 1;
        const qint64 late = session.questionClock.lastMoment() - (keyDown - gameOffset);
        worst = std::max(worst, double(std::abs(late)));
        added.append(QStringLiteral("%1 s: %2 ms").arg(stall / 1000.0).arg(late));
        runUntilIdle();
    }
    report(
        QStringLiteral("a stall between the Enter key and its handling: time added to the player's answer"),
        added.join(QStringLiteral("; ")) + (answered ? QString() : QStringLiteral(" (NOT ANSWERED)")),
        QStringLiteral("< 5 ms for stalls of 0.2, 1.5 and 5 s"), worst < 5 && answered);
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

// A first start beside the shipped dictionary: the program copied into a fresh program
// folder of its own, as an unpacked release is.
class ProgramCopy
{
public:
    explicit ProgramCopy(const QString& program)
        : m_folder(Folder::ShippedOnly)
        , m_path(m_folder.path(QFileInfo(program).fileName()))
    {
        QFile::copy(program, m_path);
        QFile::setPermissions(m_path, QFile::permissions(program));
    }
    QString path() const { return m_path; }

private:
    Folder m_folder;
    QString m_path;
};

template <typename Start> StartUp pairsOfStarts(Start&& start)
{
    std::vector<double> games;
    std::vector<double> bares;
    // Fifteen pairs: on a shared machine a start now and then takes twice its time.
    for (int i = 0; i < 15; ++i) {
        games.push_back(start(true));
        bares.push_back(start(false));
    }
    // The first pair warms the caches.
    games.erase(games.begin());
    bares.erase(bares.begin());
    const bool failed = std::any_of(games.begin(), games.end(), [](double t) { return t < 0; })
        || std::any_of(bares.begin(), bares.end(), [](double t) { return t < 0; });
    return failed ? StartUp { -1, -1 } : StartUp { median(games), median(bares) };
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

// A desktop session's message bus of its own.
class SessionBus
{
public:
    SessionBus()
    {
        m_process.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        QElapsedTimer timer;
        timer.start();
        while (
            !m_process.canReadLine() && timer.elapsed() < 10000 && m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(1000);
        address = QString::fromLocal8Bit(m_process.readLine().trimmed());
    }
    ~SessionBus()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QString address;

private:
    QProcess m_process;
};

QString ratioText(const StartUp& startUp)
{
    return QStringLiteral("%1 (%2 vs %3)")
        .arg(QString::number(startUp.game / startUp.bare, 'f', 2), ms(startUp.game, 1), ms(startUp.bare, 1));
}

void measureStartUp(const QString& runtimeDir)
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString bare = dir + QStringLiteral("/bench_start_bare");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // In one process, to its first frame: the game through main's own function.
    const ProgramCopy startGame(dir + QStringLiteral("/bench_start_game"));
    const StartUp offscreen = pairsOfStarts(
        [&](bool game) { return startUpMs(game ? startGame.path() : bare, {}, environment); });
    report(
        QStringLiteral("start-up to the first frame ÷ a bare Qt Widgets window, offscreen (the game started "
                       "through main's own function)"),
        offscreen.game > 0 ? ratioText(offscreen) : QStringLiteral("NOT MEASURED: a start failed"),
        QStringLiteral("none: shown beside the map below, which is the start-up's budget"),
        offscreen.game > 0);

    // The program itself, to its window's map, on an X server without a window manager.
    const QString program = qEnvironmentVariableIsEmpty("LEXIQUESTER_BENCH_PROGRAM")
        ? QStringLiteral(LEXIQUESTER_PROGRAM)
        : qEnvironmentVariable("LEXIQUESTER_BENCH_PROGRAM");
    const QString mapLabel
        = QStringLiteral("start-up of the program to its window's map (MapNotify) ÷ a bare "
                         "Qt Widgets window, Xvfb, ");
    XServer server;
    std::optional<MapWatch> watch;
    if (!server.display.isEmpty())
        watch.emplace(server.display);
    if (!watch || !watch->isConnected()) {
        report(mapLabel + QStringLiteral("with a session bus"), QStringLiteral("NOT MEASURED: no Xvfb"),
            QStringLiteral("≤ 2.0"), false);
        return;
    }
    const ProgramCopy game(program);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), server.display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const auto toMap = [&](const QProcessEnvironment& env) {
        return pairsOfStarts([&](bool isGame) { return watch->timeToMap(isGame ? game.path() : bare, env); });
    };
    {
        // As on a desktop, which has a session bus.
        SessionBus bus;
        QProcessEnvironment withBus = environment;
        withBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address);
        const StartUp mapped = bus.address.isEmpty() ? StartUp { -1, -1 } : toMap(withBus);
        report(mapLabel + QStringLiteral("with a session bus"),
            mapped.game > 0 ? ratioText(mapped) : QStringLiteral("NOT MEASURED: no map or no session bus"),
            QStringLiteral("≤ 2.0"), mapped.game > 0 && mapped.game / mapped.bare <= 2.0);
    }
    QProcessEnvironment withoutBus = environment;
    withoutBus.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    const StartUp mapped = toMap(withoutBus);
    report(mapLabel + QStringLiteral("without a session bus"),
        mapped.game > 0 ? ratioText(mapped) : QStringLiteral("NOT MEASURED: no map"),
        QStringLiteral("none: shown beside the one above"), mapped.game > 0);
}

// --check-dic on the largest dictionary the game opens, 128 MiB, of each kind the check
// finds hardest: distinct words (the most a size holds), one word repeated (a finding on
// every line), and UTF-16 (made UTF-8 before it is read). Memory is the kernel's account
// of the child's peak.
void measureDictionaryCheck()
{
    QTemporaryDir folder;
    const struct
    {
        CheckDicRun::Content content;
        const char* name;
    } kinds[] = { { CheckDicRun::Content::DistinctNumbers, "distinct numbers" },
        { CheckDicRun::Content::OneWordRepeated, "one word repeated" },
        { CheckDicRun::Content::Utf16Cyrillic, "distinct Russian words in UTF-16" } };
    for (const auto& kind : kinds) {
        const QString file = folder.filePath(QStringLiteral("large"));
        const bool written = CheckDicRun::write(file, qint64(128) << 20, kind.content);
        const CheckDicRun::Outcome outcome = written ? CheckDicRun::run(QStringLiteral(LEXIQUESTER_PROGRAM),
                                                 file, folder.filePath(QStringLiteral("out")))
                                                     : CheckDicRun::Outcome {};
        const bool ran = outcome.exitCode == 0 || outcome.exitCode == 1;
        const double mib = double(outcome.peakKiB) / 1024;
        report(QStringLiteral("--check-dic of a 128 MiB dictionary, %1: peak memory; time and lines printed")
                   .arg(QLatin1String(kind.name)),
            ran ? QStringLiteral("%1 MiB; %2 s, %3 lines")
                      .arg(QString::number(mib, 'f', 0), QString::number(outcome.seconds, 'f', 1))
                      .arg(outcome.output.count('\n'))
                : QStringLiteral("NOT MEASURED: the check did not run"),
            QStringLiteral("< 300 MiB; ≤ 30 lines"), ran && mib < 300 && outcome.output.count('\n') <= 30);
        QFile::remove(file);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GameApplication app(argc, argv);
    const QStringList only = app.arguments().mid(1);
    if (only.size() == 4 && only.at(0) == u"loadonce") {
        // One dictionary chosen in a fresh window of a fresh process: "loaded" and the time.
        const QString folder = only.at(1);
        QuietDialogs dialogs;
        SilentPlayer player;
        MainWindow window(ProgramPlaces(folder), MainWindowServices { &dialogs, nullptr, nullptr, &player });
        window.resize(800, 450);
        window.show();
        runUntilIdle();
        window.settingsPanel().dictionaryBox->setEditText(only.at(2));
        QElapsedTimer timer;
        timer.start();
        window.DictionaryBoxChange();
        const double took = msSince(timer);
        const bool loaded = window.dictionary().dictionarySize() == only.at(3).toInt();
        std::printf("%s %.3f\n", loaded ? "loaded" : "failed", took);
        std::fflush(stdout);
        std::_Exit(loaded ? 0 : 1); // the window's shutdown would write settings
    }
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
    }
    if (wanted("dictionaries"))
        measureDictionaries(folder);
    if (wanted("checkdic"))
        measureDictionaryCheck();
    if (wanted("fairness"))
        measureFairness(folder);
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
        measureStartUp(runtime.path());

    const long missed = std::count_if(figures.begin(), figures.end(), [](const Figure& f) { return !f.met; });
    std::printf("\n%ld of %zu figures within budget\n", long(figures.size()) - missed, figures.size());
    return int(missed);
}
