#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifndef SETTINGS_SAVER
#error "SETTINGS_SAVER names the saving tool"
#endif

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

bool runSaver(const QStringList& arguments)
{
    QProcess saver;
    saver.start(QStringLiteral(SETTINGS_SAVER), arguments);
    return saver.waitForFinished(60000) && saver.exitStatus() == QProcess::NormalExit
        && saver.exitCode() == 0;
}
} // namespace

// A save killed at any moment leaves the old file or the new one, complete, never a
// part of one: the program is killed in the middle of saving a large file, again and
// again, and each time the file must be one of the complete versions.
class TestKillTrials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aKilledSaveLeavesACompleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        // Keys of other programs' sections are kept by every save, so they make the
        // file large enough (about 4 MB) for kills to land inside its writing.
        QByteArray seed = "[journal]\n";
        for (int i = 0; i < 60000; ++i)
            seed += "entry" + QByteArray::number(i) + "=" + QByteArray(50, 'x') + "\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(seed), seed.size());
        }
        // The complete versions: the seed as it was, and the saver's two generations.
        QList<QByteArray> complete { seed };
        for (int generation = 0; generation < 2; ++generation) {
            const QString expected = dir.filePath(QStringLiteral("expected%1.ini").arg(generation));
            QVERIFY(copyFile(path, expected));
            QVERIFY(runSaver({ expected, QString::number(generation) }));
            complete.append(readAll(expected));
            QFile::remove(expected);
        }
        QVERIFY(complete.at(1) != complete.at(2));

        const quint32 seedValue = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seedValue);
        QRandomGenerator random(seedValue);
        constexpr int Trials = 200;
        int killedWhileWriting = 0;
        for (int trial = 0; trial < Trials; ++trial) {
            QProcess saver;
            saver.start(QStringLiteral(SETTINGS_SAVER), { path });
            QVERIFY(saver.waitForStarted(10000));
            QTest::qSleep(int(random.bounded(60)));
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));
            QVERIFY2(saver.exitStatus() == QProcess::CrashExit, "the saver ended before it was killed");

            const QByteArray now = readAll(path);
            QVERIFY2(complete.contains(now),
                qPrintable(QStringLiteral("trial %1: Settings.ini is no complete version (%2 bytes)")
                               .arg(trial)
                               .arg(now.size())));
            if (saver.readAllStandardOutput().endsWith('b'))
                ++killedWhileWriting;
            // Where the system has no unnamed temporary files, a kill leaves the unfinished copy.
            for (const QString& name : QDir(dir.path()).entryList({ QStringLiteral("Settings.ini.*") }))
                QFile::remove(dir.filePath(name));
        }
        qInfo("%d of %d kills landed while a save was being written", killedWhileWriting, Trials);
        // Most of the saver's life is writing: a run where few kills landed there proves little.
        QVERIFY2(killedWhileWriting >= Trials / 4, qPrintable(QString::number(killedWhileWriting)));
    }
};

QTEST_GUILESS_MAIN(TestKillTrials)
#include "tst_killtrials.moc"
