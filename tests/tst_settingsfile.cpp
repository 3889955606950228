#include "TestHelpers.h"
#include "WindowFixture.h"
#include "app/AppearanceController.h"
#include "app/ClickableLabel.h"
#include "app/IniFile.h"
#include "app/SettingsPanel.h"
#include "console/ChatWriter.h"
#include "console/InputLine.h"
#include "dictionary/DictionaryController.h"
#include "game/GameController.h"
#include "sound/SoundCues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {
QString defaultFile(int x, int y)
{
    QString text = QStringLiteral("[Position]\nX=%1\nY=%2\nH=450\nW=800\n[settings]\n").arg(x).arg(y);
    text += QStringLiteral("size=0\nfont=1\nottime=1\ndotime=4\nsound1=\nsound2=\nsound3=\nbig=1\nbars=1\n"
                           "inputcolor=0\ninputfon=16777215\noutputfon=16777215\nlexicolor=255\n"
                           "youcolor=684799\narrows=1\ntiming=20\noch=0\ndic=dict\n");
    for (int k = 1; k <= 50; ++k)
        text += QStringLiteral("%1=99999500\n").arg(k);
    return text;
}
} // namespace

// The settings file: its reader and writer, and every key through start-up and shutdown.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<default>" when the key is not found

        QTest::newRow("plain") << QByteArray("[s]\nk=v\n") << "s"
                               << "k"
                               << "v";
        QTest::newRow("case of section and key") << QByteArray("[SeTTings]\nKEY=v\n") << "settings"
                                                 << "key"
                                                 << "v";
        QTest::newRow("blanks around the value") << QByteArray("[s]\nk =  v w \t\n") << "s"
                                                 << "k"
                                                 << "v w";
        QTest::newRow("blanks inside the brackets") << QByteArray("[ s ]\nk=v\n") << "s"
                                                    << "k"
                                                    << "v";
        QTest::newRow("split at the first equals sign") << QByteArray("[s]\nk=a=b\n") << "s"
                                                        << "k"
                                                        << "a=b";
        QTest::newRow("double quotes stripped") << QByteArray("[s]\nk=\" v \"\n") << "s"
                                                << "k"
                                                << " v ";
        QTest::newRow("single quotes stripped") << QByteArray("[s]\nk='v'\n") << "s"
                                                << "k"
                                                << "v";
        QTest::newRow("unmatched quotes kept") << QByteArray("[s]\nk=\"v'\n") << "s"
                                               << "k"
                                               << "\"v'";
        QTest::newRow("one quote kept") << QByteArray("[s]\nk=\"\n") << "s"
                                        << "k"
                                        << "\"";
        QTest::newRow("no inline comment") << QByteArray("[s]\nk=v ; note\n") << "s"
                                           << "k"
                                           << "v ; note";
        QTest::newRow("comment line") << QByteArray("[s]\n;k=v\n") << "s"
                                      << "k"
                                      << "<default>";
        QTest::newRow("line without equals") << QByteArray("[s]\nk\n") << "s"
                                             << "k"
                                             << "<default>";
        QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                     << "k"
                                     << "";
        QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nk=2\n") << "s"
                                        << "k"
                                        << "1";
        QTest::newRow("first section wins") << QByteArray("[s]\na=1\n[s]\nk=2\n") << "s"
                                            << "k"
                                            << "<default>";
        QTest::newRow("before the first section") << QByteArray("k=v\n[s]\n") << "s"
                                                  << "k"
                                                  << "<default>";
        QTest::newRow("other section") << QByteArray("[t]\nk=v\n") << "s"
                                       << "k"
                                       << "<default>";
        QTest::newRow("CR line ends") << QByteArray("[s]\ra=1\rk=v\r") << "s"
                                      << "k"
                                      << "v";
        QTest::newRow("CR LF line ends") << QByteArray("[s]\r\nk=v\r\n") << "s"
                                         << "k"
                                         << "v";
        QTest::newRow("Windows-1251") << cp1251(QStringLiteral("[s]\r\nk=Словарь\r\n")) << "s"
                                      << "k"
                                      << "Словарь";
        QTest::newRow("UTF-8") << QStringLiteral("[s]\nk=Словарь\n").toUtf8() << "s"
                               << "k"
                               << "Словарь";
        QTest::newRow("long string cut") << QByteArray("[s]\nk=") + QByteArray(3000, 'a') + "\n"
                                         << "s"
                                         << "k" << QString(2047, u'a');
    }

    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        IniFile ini(path);
        QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value);
    }

    void integersAndBooleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer"); // default 77
        QTest::addColumn<bool>("boolean"); // default true
        QTest::newRow("decimal") << "12" << 12 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("five") << "5" << 5 << true;
        QTest::newRow("negative") << "-3" << -3 << true;
        QTest::newRow("hex 0x") << "0x0000FF" << 255 << true;
        QTest::newRow("hex dollar") << "$10" << 16 << true;
        QTest::newRow("word") << "yes" << 77 << true;
        QTest::newRow("empty") << "" << 77 << true;
    }

    void integersAndBooleans()
    {
        QFETCH(QString, text);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(("[s]\nk=" + text + "\n").toUtf8());
        out.close();
        IniFile ini(path);
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("k"), 77), integer);
        QCOMPARE(ini.readBool(QStringLiteral("s"), QStringLiteral("k"), true), boolean);
        QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("missing"), 77), 77);
    }

    void writingKeepsWhatItDoesNotChange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Settings.ini"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("orphan=1\n[Settings]\n; a note\nSIZE=3\nmine=kept\n\n[other]\nx=1\n");
        out.close();
        IniFile ini(path);
        ini.writeInteger(QStringLiteral("settings"), QStringLiteral("size"), 5);
        ini.writeString(QStringLiteral("settings"), QStringLiteral("font"), QStringLiteral("2"));
        ini.writeString(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(ini.close());
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(in.readAll()),
            QStringLiteral("orphan=1\n[Settings]\n; a note\nsize=5\nmine=kept\nfont=2\n\n[other]\nx=1\n"
                           "[new]\nk=v\n"));
    }

    void aFileMadeFromNothing()
    {
        WindowFixture fixture;
        MainWindow& window = fixture.start();
        QVERIFY(!QFile::exists(fixture.filePath(QStringLiteral("Settings.ini")))); // start-up writes nothing
        const QPoint position = window.frameGeometry().topLeft();
        fixture.stop();
        QCOMPARE(QString::fromUtf8(fixture.readFile(QStringLiteral("Settings.ini"))),
            defaultFile(position.x(), position.y()));
    }

    void everyKeySurvivesARestart()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/other"), "а\nб\n");
        {
            MainWindow& window = fixture.start();
            SettingsPanel& panel = window.settingsPanel();
            window.resize(1000, 600);
            panel.sizeBox->setCurrentIndex(3);
            panel.fontBox->setCurrentIndex(2);
            panel.delayFromField->setText(QStringLiteral("2"));
            panel.delayToField->setText(QStringLiteral("3"));
            panel.capitalsOption->setChecked(false);
            panel.scrollBarsOption->setChecked(false);
            window.sounds().setPath(1, QStringLiteral("/a/один.wav"));
            window.sounds().setPath(3, QStringLiteral("/c/три.wav"));
            window.appearance().setInputTextColour(QColor(1, 2, 3));
            window.appearance().setInputBackColour(QColor(4, 5, 6));
            window.appearance().setOutputBackColour(QColor(7, 8, 9));
            window.appearance().setBotColour(QColor(10, 11, 12));
            window.appearance().setPlayerColour(QColor(13, 14, 15));
            window.arrowsClick();
            panel.timeoutField->setText(QStringLiteral("33"));
            panel.dictionaryBox->setEditText(QStringLiteral("other"));
            window.game().session().totalPoints = 4321;
            window.game().records().setRecord(7, 500);
            window.game().records().setRecord(50, 12345);
            fixture.stop();
        }
        MainWindow& window = fixture.start();
        SettingsPanel& panel = window.settingsPanel();
        QCOMPARE(window.frameGeometry().size(), QSize(1000, 600));
        QCOMPARE(panel.sizeBox->currentIndex(), 3);
        QCOMPARE(window.transcript().font().pointSize(), 14);
        QCOMPARE(panel.fontBox->currentIndex(), 2);
        QCOMPARE(window.transcript().font().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(panel.delayFromField->text(), QStringLiteral("2"));
        QCOMPARE(panel.delayToField->text(), QStringLiteral("3"));
        QVERIFY(!panel.capitalsOption->isChecked());
        QVERIFY(!panel.scrollBarsOption->isChecked());
        QCOMPARE(window.transcript().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(window.sounds().slot(1).path(), QStringLiteral("/a/один.wav"));
        QCOMPARE(window.sounds().slot(2).path(), QString());
        QCOMPARE(panel.soundRows[1].box->text(), QStringLiteral("Без звука"));
        QCOMPARE(panel.soundRows[2].box->text(), QStringLiteral("три"));
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), QColor(1, 2, 3));
        QCOMPARE(panel.inputBackColourLabel->textColour(), QColor(1, 2, 3));
        QCOMPARE(window.inputLine().palette().color(QPalette::Base), QColor(4, 5, 6));
        QCOMPARE(window.transcript().backgroundColour(), QColor(7, 8, 9));
        QCOMPARE(window.chat().botColour(), 10 | (11 << 8) | (12 << 16));
        QCOMPARE(panel.playerColourLabel->textColour(), QColor(13, 14, 15));
        QVERIFY(!panel.isVisibleTo(&window));
        QCOMPARE(window.panelToggle().text(), QStringLiteral("<"));
        QCOMPARE(window.transcript().width(), 1000 - 44);
        QCOMPARE(panel.timeoutField->text(), QStringLiteral("33"));
        QCOMPARE(panel.dictionaryBox->currentText(), QStringLiteral("other"));
        QCOMPARE(window.dictionary().dictionarySize(), 2);
        QCOMPARE(window.game().session().totalPoints, 4321);
        QCOMPARE(window.game().session().sessionPoints, 0);
        QCOMPARE(window.game().records().recordFor(7), 500);
        QCOMPARE(window.game().records().recordFor(50), 12345);
        QCOMPARE(window.game().records().recordFor(8), 199999);
    }

    void handEditedValues_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("values") << QByteArray("[Position]\nH=300\nW=700\n[settings]\nbig=yes\nbars=5\n"
                                              "inputcolor=0x0000FF\n7=250000\n8=499\n9=-700\n10=abc\n"
                                              "11=\nsize=9\nfont=-1\ntiming=\nsound1=\"/q/x y.wav\"\n");
    }

    void handEditedValues()
    {
        QFETCH(QByteArray, settings);
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("Settings.ini"), settings);
        MainWindow& window = fixture.start();
        SettingsPanel& panel = window.settingsPanel();
        QCOMPARE(window.frameGeometry().size(), QSize(800, 450)); // raised to the minimum
        QVERIFY(panel.capitalsOption->isChecked());
        QVERIFY(panel.scrollBarsOption->isChecked());
        QCOMPARE(window.inputLine().palette().color(QPalette::Text), QColor(255, 0, 0));
        QCOMPARE(window.game().records().recordFor(7), 500);
        QCOMPARE(window.game().records().recordFor(8), 0);
        QCOMPARE(window.game().records().recordFor(9), -1);
        QCOMPARE(window.game().records().recordFor(10), 199999);
        QCOMPARE(window.game().records().recordFor(11), 199999);
        QCOMPARE(panel.sizeBox->currentIndex(), 0);
        QCOMPARE(panel.fontBox->currentIndex(), 1);
        QCOMPARE(panel.timeoutField->text(), QString()); // present but empty stays empty
        QCOMPARE(window.sounds().slot(1).path(), QStringLiteral("/q/x y.wav"));
        fixture.stop();
        const QString written = QString::fromUtf8(fixture.readFile(QStringLiteral("Settings.ini")));
        QVERIFY(written.contains(QStringLiteral("\nH=450\nW=800\n")));
        QVERIFY(written.contains(QStringLiteral("\n7=250000\n")));
        QVERIFY(written.contains(QStringLiteral("\n10=99999500\n")));
    }

    void aWindows1251FileWithCrLfLoads()
    {
        WindowFixture fixture;
        fixture.writeFile(QStringLiteral("dic/Словарь"), cp1251(QStringLiteral("ёж*hedgehog\r\n")));
        fixture.writeFile(QStringLiteral("Settings.ini"),
            cp1251(QStringLiteral("[settings]\r\ndic=Словарь\r\noch=77\r\n")));
        MainWindow& window = fixture.start();
        QCOMPARE(window.settingsPanel().dictionaryBox->currentText(), QStringLiteral("Словарь"));
        QCOMPARE(window.dictionary().wordQueue().toList(), QStringList { QStringLiteral("ёж*hedgehog") });
        QCOMPARE(window.game().session().totalPoints, 77);
        fixture.stop();
        const QByteArray written = fixture.readFile(QStringLiteral("Settings.ini"));
        QVERIFY(written.startsWith(QStringLiteral("[settings]\r\ndic=Словарь\r\noch=77\r\n").toUtf8()));
    }

    void aReadOnlyFolderKeepsTheOldFile()
    {
        if (geteuid() == 0)
            QSKIP("root may write into a read-only folder; the full-disk test covers the failure");
        WindowFixture fixture;
        const QByteArray old("[settings]\noch=5\n");
        fixture.writeFile(QStringLiteral("Settings.ini"), old);
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 999;
        QFile::setPermissions(fixture.folder(), QFile::ReadOwner | QFile::ExeOwner);
        fixture.stop();
        QFile::setPermissions(fixture.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = fixture.filePath(QStringLiteral("Settings.ini"));
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)) });
        QCOMPARE(fixture.readFile(QStringLiteral("Settings.ini")), old);
    }

    void aFullDiskKeepsTheOldFileWhole()
    {
        WindowFixture fixture;
        const QByteArray old("[settings]\noch=5\n");
        fixture.writeFile(QStringLiteral("Settings.ini"), old);
        MainWindow& window = fixture.start();
        window.game().session().totalPoints = 999;
        // A file-size limit makes the write fail part way, as a full disk does.
        rlimit previous {};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = 200;
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        fixture.stop();
        setrlimit(RLIMIT_FSIZE, &previous);
        const QString path = fixture.filePath(QStringLiteral("Settings.ini"));
        QCOMPARE(fixture.dialogs.messages,
            QStringList { QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)) });
        QCOMPARE(fixture.readFile(QStringLiteral("Settings.ini")), old);
        QCOMPARE(
            QDir(fixture.folder()).entryList(QDir::Files), QStringList { QStringLiteral("Settings.ini") });
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
