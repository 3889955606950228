/*
 * Tests how the desktop's sound theme and its switch for event sounds are read. BlockWriter builds
 * XSETTINGS blocks byte by byte, and XSettingsBlock::parse must return the settings from whole
 * blocks and the readable part of broken ones. The last test stores GNOME's keys in a file, opens
 * it as a GSettings backend and checks what DesktopSoundSettings takes from it, including the
 * defaults for absent keys.
 */
#include "ui/sound/DesktopSoundSettings.h"
#include "ui/sound/XSettingsBlock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>

namespace {

// An XSETTINGS block as a settings manager publishes it, in either byte order.
class BlockWriter
{
public:
    // Writes the 12 bytes that open a block: the byte order, three bytes of padding, the serial,
    // and a count of 0 at offset 8 that header() overwrites as settings are added.
    explicit BlockWriter(bool bigEndian)
        : m_bigEndian(bigEndian)
    {
        m_bytes.append(char(bigEndian ? 1 : 0));
        m_bytes.append(3, '\0');
        number(7, 4); // serial
        m_countAt = m_bytes.size();
        number(0, 4);
    }

    // A negative value is written as its two's complement, so -1 becomes four 0xff bytes.
    BlockWriter& integer(const QByteArray& name, qint32 value)
    {
        header(0, name);
        number(quint32(value), 4);
        return *this;
    }
    BlockWriter& string(const QByteArray& name, const QByteArray& value)
    {
        header(1, name);
        // The length is the true one, and the padding after the text is not counted: "ocean" is
        // written as 5, followed by its five bytes and three zeros.
        number(quint32(value.size()), 4);
        m_bytes.append(value);
        pad(value.size());
        return *this;
    }
    BlockWriter& colour(const QByteArray& name)
    {
        header(2, name);
        // Four channels of two bytes are 8 bytes, already a multiple of four, so no padding
        // follows.
        for (int i = 0; i < 4; ++i)
            number(0xffff, 2);
        return *this;
    }
    BlockWriter& unknown(const QByteArray& name)
    {
        // The protocol defines the types 0, 1 and 2. A reader that meets 9 cannot know how long
        // the value is.
        header(9, name);
        number(0, 4);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    // Writes what settings of all kinds begin with, then brings the count in the block up to date.
    // That way bytes() gives a valid block after any number of added settings, with no closing
    // call.
    void header(int type, const QByteArray& name)
    {
        m_bytes.append(char(type));
        m_bytes.append('\0');
        number(quint32(name.size()), 2);
        m_bytes.append(name);
        pad(name.size());
        number(1, 4); // last change
        ++m_count;
        QByteArray count;
        for (int i = 0; i < 4; ++i)
            count.append(char(m_bigEndian ? (m_count >> (8 * (3 - i))) & 0xff : (m_count >> (8 * i)) & 0xff));
        // Four bytes replace four, so nothing behind the count moves.
        m_bytes.replace(m_countAt, 4, count);
    }
    // Writes the lowest bytes of the value in the block's order: 0x1234 in two bytes is 12 34 with
    // the big end first and 34 12 otherwise.
    void number(quint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_bytes.append(
                char(m_bigEndian ? (value >> (8 * (size - 1 - i))) & 0xff : (value >> (8 * i)) & 0xff));
    }
    // The outer remainder turns 4 into 0 for lengths that need nothing: 5 gives 3 zeros, 8 gives
    // none. The field's own length is enough, because each padded field starts at a multiple of
    // four.
    void pad(qsizetype length) { m_bytes.append(int((4 - length % 4) % 4), '\0'); }

    bool m_bigEndian;
    QByteArray m_bytes;
    qsizetype m_countAt = 0;
    quint32 m_count = 0;
};

} // namespace

// The player's choices for the desktop's event sounds: the sound theme and whether event
// sounds are on, as an X settings manager publishes them and as GNOME stores them.
class TestSystemAlert : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void xsettingsBlocksDecode_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("least significant byte first") << false;
        QTest::newRow("most significant byte first") << true;
    }

    void xsettingsBlocksDecode()
    {
        QFETCH(bool, bigEndian);
        BlockWriter writer(bigEndian);
        // The colour stands in the middle on purpose of the check: a wrong size for it would shift
        // the reading of the two settings after it.
        writer.string("Net/ThemeName", "Adwaita")
            .integer("Net/EnableEventSounds", 0)
            .colour("Gtk/Colour")
            .string("Net/SoundThemeName", "ocean")
            .integer("Xft/DPI", -1);
        const auto settings = XSettingsBlock::parse(writer.bytes());
        QCOMPARE(settings.size(), 5);
        QCOMPARE(settings.value("Net/SoundThemeName").toByteArray(), QByteArray("ocean"));
        QCOMPARE(settings.value("Net/EnableEventSounds").toInt(), 0);
        QCOMPARE(settings.value("Xft/DPI").toInt(), -1);
        QCOMPARE(settings.value("Gtk/Colour").toList().size(), 4);
    }

    // A block cut anywhere keeps the settings read before the cut and never reads past its end;
    // a kind of setting of no known size ends the reading.
    void brokenBlocksKeepWhatCameBefore()
    {
        BlockWriter writer(false);
        writer.string("Net/SoundThemeName", "ocean").integer("Net/EnableEventSounds", 1);
        const QByteArray whole = writer.bytes();
        // The longest cut is still one byte short of the whole, so the second setting is
        // incomplete each time and at most one can be returned.
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            const auto settings = XSettingsBlock::parse(whole.left(cut));
            QVERIFY(settings.size() <= 1);
            if (settings.size() == 1)
                QCOMPARE(settings.value("Net/SoundThemeName").toByteArray(), QByteArray("ocean"));
        }
        BlockWriter strange(false);
        strange.string("A", "1").unknown("B").integer("C", 2);
        const auto settings = XSettingsBlock::parse(strange.bytes());
        // C is intact but cannot be found, since the end of B is unknown.
        QCOMPARE(settings.keys(), QList<QByteArray> { "A" });
        // A count far larger than what follows.
        QByteArray lying = whole;
        // Bytes 8 and 9 are the low half of the little-endian count, which becomes 65535 in place
        // of 2. The reader has to stop at the end of the data and keep both settings.
        lying[8] = char(0xff);
        lying[9] = char(0xff);
        QCOMPARE(XSettingsBlock::parse(lying).size(), 2);
    }

    // GNOME's own settings (a key file here, dconf on a desktop) where no X settings manager runs.
    void gnomeSettingsAreRead_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("eventSounds");
        QTest::newRow("a theme chosen")
            << QByteArray("theme-name='ocean'\nevent-sounds=true\n") << "ocean" << true;
        // A key absent from the file takes its default: the theme is freedesktop and event sounds
        // are on.
        QTest::newRow("event sounds off") << QByteArray("event-sounds=false\n") << "freedesktop" << false;
        QTest::newRow("nothing chosen") << QByteArray() << "freedesktop" << true;
    }

    void gnomeSettingsAreRead()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, theme);
        QFETCH(bool, eventSounds);
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("glib-2.0/settings")));
        QFile keyfile(home.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
        QVERIFY(keyfile.open(QIODevice::WriteOnly));
        // With "/" as the backend's root path, a group is named by the path of the settings
        // without the outer slashes.
        keyfile.write("[org/gnome/desktop/sound]\n" + keys);
        keyfile.close();
        GSettingsBackend* backend
            = g_keyfile_settings_backend_new(QFile::encodeName(keyfile.fileName()).constData(), "/", nullptr);
        DesktopSoundSettings settings;
        const bool read = DesktopSoundSettings::readGSettings(settings, backend);
        // The test owns this reference and gives it up before the check below, which may return
        // early.
        g_object_unref(backend);
        if (!read)
            QFAIL("GNOME's sound settings schema is not installed (make deps installs "
                  "gsettings-desktop-schemas)");
        QCOMPARE(settings.themeName, theme);
        QCOMPARE(settings.eventSounds, eventSounds);
        QCOMPARE(settings.source, DesktopSoundSettings::Source::GSettings);
        // Without an X display there is no X settings manager: GNOME's settings are read.
        qputenv("GSETTINGS_BACKEND", "memory");
        // GIO chooses its default backend once in a process, so the variable must be set before
        // this first use. The memory backend keeps the account's stored choices out, and only the
        // source is compared.
        QCOMPARE(DesktopSoundSettings::read().source, DesktopSoundSettings::Source::GSettings);
    }
};

QTEST_MAIN(TestSystemAlert)
#include "tst_systemalert.moc"
