// The dictionary check: any bytes give a report whose text holds no control character
// (none reaches the terminal), keeps at most the first findings of each kind while
// counting them all, and names the file's encoding.
#include "FuzzCheck.h"
#include "core/dictionary/DictionaryCheck.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

bool showsOnlyVisibleText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\n')
            continue;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        switch (QChar::category(code)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The name too comes from the input: a file's name is the player's as much as its text.
    const QString name = QStringLiteral("dic/") + QString::fromUtf8(bytes.left(12));
    const DictionaryCheck::Report report = DictionaryCheck::check(name, bytes);
    const QString text = DictionaryCheck::describe(report);
    FUZZ_CHECK(showsOnlyVisibleText(text));
    FUZZ_CHECK(text.contains(QStringLiteral("кодировка: ")));
    std::array<qsizetype, DictionaryCheck::KindCount> kept {};
    for (const DictionaryCheck::Finding& finding : report.findings) {
        FUZZ_CHECK(finding.line >= 0 && finding.line <= report.entries + 1);
        ++kept[size_t(finding.kind)];
    }
    for (int kind = 0; kind < DictionaryCheck::KindCount; ++kind) {
        FUZZ_CHECK(kept[size_t(kind)] <= report.counts[size_t(kind)]);
        FUZZ_CHECK(kept[size_t(kind)] == std::min(report.counts[size_t(kind)], DictionaryCheck::KeptPerKind)
            || DictionaryCheck::Kind(kind) == DictionaryCheck::Kind::FileEncoding
            || DictionaryCheck::Kind(kind) == DictionaryCheck::Kind::Hunspell);
    }
    FUZZ_CHECK((report.findingCount() == 0) == text.endsWith(QStringLiteral("замечаний нет\n")));
    return 0;
}
