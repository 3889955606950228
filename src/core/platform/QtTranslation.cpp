#include "core/platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The kinds of files that a file dialog lists, which Qt's Russian translation does not
// have yet; any other text is left to that translation.
class FileKindTranslator : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
        int n = -1) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const struct
        {
            const char* english;
            const char16_t* russian;
        } kinds[] = { { "Folder", u"Папка" }, { "Drive", u"Диск" }, { "Shortcut", u"Ярлык" },
            { "Unknown", u"Неизвестно" } };
        for (const auto& kind : kinds) {
            if (qstrcmp(sourceText, kind.english) == 0)
                return QString::fromUtf16(kind.russian);
        }
        return {};
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool QtTranslation::installRussian(QCoreApplication& application)
{
    // The descriptions of file types (from the shared MIME database) follow the default language.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return QCoreApplication::installTranslator(new FileKindTranslator(&application));
}
