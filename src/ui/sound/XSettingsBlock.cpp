/*
 * Decodes a settings block into a table by name, in one forward pass. The Reader holds the
 * position and checks each read against the bytes left, so parse() can stop at the first read that
 * fails and return what it has gathered. An entry is inserted only once its value has been read in
 * full.
 */
#include "ui/sound/XSettingsBlock.h"

#include <QList>

#include <optional>

namespace {

// Holds a reference to the bytes, so the array must outlive the reader. A read that fails leaves
// the position where it was.
class Reader
{
public:
    Reader(const QByteArray& bytes, bool bigEndian)
        : m_bytes(bytes)
        , m_bigEndian(bigEndian)
    {
    }

    bool skip(qint64 count)
    {
        // The count is compared with what is left, not added to the position first, so a huge
        // length cannot overflow.
        if (count < 0 || count > m_bytes.size() - m_position)
            return false;
        m_position += count;
        return true;
    }
    // Past a text of the given length, to the next multiple of four.
    bool skipPadding(qint64 length) { return skip((4 - length % 4) % 4); }

    std::optional<quint32> number(int size)
    {
        if (size > m_bytes.size() - m_position)
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            // Takes the most significant byte first in either order: the bytes 01 02 give 0x0102 =
            // 258 when big-endian, and 0x0201 = 513 otherwise, where index 1 is read before index
            // 0.
            const auto byte = quint8(m_bytes.at(m_position + (m_bigEndian ? i : size - 1 - i)));
            value = (value << 8) | byte;
        }
        m_position += size;
        return value;
    }

    std::optional<QByteArray> text(qint64 length)
    {
        if (length < 0 || length > m_bytes.size() - m_position)
            return std::nullopt;
        QByteArray value = m_bytes.mid(m_position, length);
        m_position += length;
        return value;
    }

private:
    const QByteArray& m_bytes;
    bool m_bigEndian;
    qint64 m_position = 0;
};

} // namespace

QHash<QByteArray, QVariant> XSettingsBlock::parse(const QByteArray& bytes)
{
    QHash<QByteArray, QVariant> settings;
    if (bytes.isEmpty())
        return settings;
    // The first byte names the byte order: 0 least significant first, 1 most.
    Reader reader(bytes, bytes.at(0) == 1);
    if (!reader.skip(4) || !reader.number(4)) // byte order, padding, serial
        return settings;
    const std::optional<quint32> count = reader.number(4);
    if (!count)
        return settings;
    // A count larger than the block really holds ends at the first failed read.
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint32> type = reader.number(1);
        if (!type || !reader.skip(1))
            break;
        const std::optional<quint32> nameLength = reader.number(2);
        if (!nameLength)
            break;
        const std::optional<QByteArray> name = reader.text(*nameLength);
        // A name of 5 bytes is followed by (4 - 5 % 4) % 4 = 3 bytes of padding, one of 8 bytes by
        // none.
        if (!name || !reader.skipPadding(*nameLength) || !reader.number(4)) // last change serial
            break;
        if (*type == 0) {
            const std::optional<quint32> value = reader.number(4);
            if (!value)
                break;
            // Through qint32, so that 0xFFFFFFFF becomes -1.
            settings.insert(*name, int(qint32(*value)));
        } else if (*type == 1) {
            const std::optional<quint32> length = reader.number(4);
            if (!length)
                break;
            const std::optional<QByteArray> value = reader.text(*length);
            if (!value || !reader.skipPadding(*length))
                break;
            settings.insert(*name, *value);
        } else if (*type == 2) {
            QVariantList colour;
            for (int c = 0; c < 4; ++c) {
                const std::optional<quint32> part = reader.number(2);
                // A break would leave only the inner loop and let a colour with missing parts be
                // inserted.
                if (!part)
                    return settings;
                colour.append(int(*part));
            }
            settings.insert(*name, colour);
        } else {
            break; // a kind of setting that has no known size: nothing after it can be read
        }
    }
    return settings;
}
