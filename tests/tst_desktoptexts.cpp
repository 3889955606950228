#include "core/platform/QtTranslation.h"
#include "ui/platform/ProgramIcon.h"
#include "ui/platform/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// Latin words that Qt's Russian translation itself keeps, the program's name and the file filter.
const QStringList Kept { QStringLiteral("OK"), QStringLiteral("HTML"), QStringLiteral("Lexiquester"),
    QStringLiteral("WAV"), QStringLiteral("wav") };

// The kinds of the entries a file dialog lists, once it has read its folder. (The names are
// the player's files; sizes and dates are in the session's regional format.)
std::optional<QStringList> fileListOf(QWidget* dialog)
{
    auto* files = dialog->findChild<QFileSystemModel*>();
    auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
    if (!files || !fileDialog)
        return QStringList {};
    const QModelIndex folder = files->index(fileDialog->directory().absolutePath());
    if (files->rowCount(folder) < 2)
        return std::nullopt;
    QStringList texts;
    for (int row = 0; row < files->rowCount(folder); ++row)
        texts.append(files->index(row, 2, folder).data().toString());
    return texts;
}

// Every text of the dialog that the player reads: its title, labels, buttons, group titles.
QStringList textsOf(QWidget* dialog)
{
    QStringList texts { dialog->windowTitle() };
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(dialog))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.append(label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts.append(button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts.append(group->title());
    }
    texts.removeAll(QString());
    return texts;
}

QStringList englishIn(const QStringList& texts)
{
    QStringList english;
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString& text : texts) {
        for (auto match = word.globalMatch(text); match.hasNext();) {
            if (!Kept.contains(match.next().captured()))
                english.append(text);
        }
    }
    return english;
}

} // namespace

// Qt's own dialogs in Russian whatever the session's language, and the window icon drawn
// from the program's SVG.
class TestDesktopTexts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        // The file dialog opens in the current folder: a folder and a sound in it.
        QVERIFY(m_folder.isValid());
        QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("звуки")));
        QFile sound(m_folder.filePath(QStringLiteral("звонок.wav")));
        QVERIFY(sound.open(QIODevice::WriteOnly));
        sound.write("RIFF\x24\0\0\0WAVEfmt ");
        sound.close();
        QDir::setCurrent(m_folder.path());
        QApplication::setApplicationName(QStringLiteral("Lexiquester"));
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(QtTranslation::installRussian(*qApp), "Qt's Russian translation (qt6-translations-l10n)");
    }

    void dialogsSpeakRussian_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("seen");
        QTest::newRow("message box") << 0 << "Словарь пустой";
        QTest::newRow("colour dialog") << 1 << "Выбор цвета";
        QTest::newRow("file dialog") << 2 << "Отмена";
        QTest::newRow("file dialog's folder") << 2 << "Папка";
        QTest::newRow("file dialog's sound") << 2 << "Аудио WAV";
    }

    void dialogsSpeakRussian()
    {
        QFETCH(int, which);
        QFETCH(QString, seen);
        QWidget parent;
        QtDialogs dialogs(&parent);
        QStringList texts;
        bool inspected = false;
        // Read while the dialog is open, then closed as the player's Escape would.
        QTimer reader;
        reader.setInterval(10);
        connect(&reader, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            const std::optional<QStringList> files = fileListOf(dialog);
            if (!files)
                return; // the folder is still being read
            texts = textsOf(dialog) + *files;
            inspected = true;
            dialog->reject();
        });
        reader.start();
        if (which == 0)
            dialogs.showMessage(QStringLiteral("Словарь пустой"));
        else if (which == 1)
            QVERIFY(!dialogs.chooseColour(0xFF).has_value());
        else
            QVERIFY(!dialogs.chooseSoundFile().has_value());
        QVERIFY(inspected);
        QVERIFY2(texts.contains(seen), qPrintable(texts.join(u'|')));
        QVERIFY2(englishIn(texts).isEmpty(), qPrintable(englishIn(texts).join(u'|')));
    }

    // The icon is drawn at the sizes a desktop asks for.
    void theIconIsDrawn_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("title bar") << 16;
        QTest::newRow("task switcher") << 64;
        QTest::newRow("the largest handed to the window system") << 128;
    }

    void theIconIsDrawn()
    {
        QFETCH(int, size);
        const QIcon icon = ProgramIcon::icon();
        QVERIFY(!icon.isNull());
        const QImage image = icon.pixmap(size, size).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x)
                opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
        }
        QVERIFY2(opaque > size * size / 4, qPrintable(QString::number(opaque)));
    }
};

QTEST_MAIN(TestDesktopTexts)
#include "tst_desktoptexts.moc"
