#include "ui/sound/SoundTheme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <clocale>
#include <functional>

namespace {

// What a theme's index.theme says: its folders for stereo output and the themes it inherits.
struct ThemeIndex
{
    QStringList folders;
    QStringList parents;
};

// The index of a theme in one data folder, read as a desktop entry file: [groups] of key=value.
bool readIndex(const QString& themeFolder, ThemeIndex& index)
{
    QFile file(themeFolder + QStringLiteral("/index.theme"));
    // An index is a few lines; a larger file is no index.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20)
        return false;
    QString group;
    QStringList folders;
    QHash<QString, QString> profiles;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        auto list = [&value] {
            QStringList items;
            for (const QString& item : value.split(u',', Qt::SkipEmptyParts))
                if (!item.trimmed().isEmpty())
                    items.append(item.trimmed());
            return items;
        };
        if (group == QStringLiteral("Sound Theme")) {
            if (key == QStringLiteral("Directories"))
                folders = list();
            else if (key == QStringLiteral("Inherits"))
                index.parents = list();
        } else if (key == QStringLiteral("OutputProfile")) {
            profiles.insert(group, value);
        }
    }
    for (const QString& folder : std::as_const(folders)) {
        // A folder of the theme's own: none that leaves it.
        if (folder.split(u'/').contains(QStringLiteral("..")) || QDir::isAbsolutePath(folder))
            continue;
        const QString profile = profiles.value(folder);
        // A folder is for stereo output unless it names another profile; the game plays stereo.
        if (profile.isEmpty() || profile == QStringLiteral("stereo"))
            index.folders.append(folder);
    }
    return true;
}

// "ru_RU.UTF-8@x" → ru_RU.UTF-8@x, ru_RU.UTF-8, ru_RU, ru, C; a file for none comes after these.
QStringList localeVariants(const QString& locale)
{
    QStringList variants;
    auto add = [&variants](const QString& variant) {
        if (!variant.isEmpty() && !variants.contains(variant))
            variants.append(variant);
    };
    QString name = locale;
    add(name);
    name = name.section(u'@', 0, 0);
    add(name);
    name = name.section(u'.', 0, 0);
    add(name);
    name = name.section(u'_', 0, 0);
    add(name);
    add(QStringLiteral("C"));
    return variants;
}

// The event's file in one theme (all of its data folders), or nothing.
bool findInTheme(const QString& theme, const QStringList& names, const QStringList& dataFolders,
    const QStringList& locales, QStringList& parents, SoundTheme::Lookup& found)
{
    static const QString extensions[] = { QStringLiteral(".disabled"), QStringLiteral(".oga"),
        QStringLiteral(".ogg"), QStringLiteral(".wav") };
    bool known = false;
    for (const QString& data : dataFolders) {
        const QString themeFolder = data + QStringLiteral("/sounds/") + theme;
        ThemeIndex index;
        if (!readIndex(themeFolder, index))
            continue;
        if (!known) {
            // The first index found names the parents, as with icon themes.
            parents = index.parents;
            known = true;
        }
        for (const QString& name : names) {
            for (const QString& folder : std::as_const(index.folders)) {
                const QString base = themeFolder + u'/' + folder + u'/';
                QStringList candidates;
                for (const QString& locale : locales)
                    candidates.append(base + locale + u'/' + name);
                candidates.append(base + name);
                for (const QString& candidate : std::as_const(candidates)) {
                    for (const QString& extension : extensions) {
                        const QFileInfo file(candidate + extension);
                        // A sound is a file; the mark that disables one may be anything.
                        if (extension == extensions[0] ? !file.exists() : !file.isFile())
                            continue;
                        found.path = file.filePath();
                        found.result = extension == extensions[0] ? SoundTheme::Lookup::Result::Disabled
                                                                  : SoundTheme::Lookup::Result::Found;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

} // namespace

QStringList SoundTheme::xdgDataFolders()
{
    QStringList folders;
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    folders.append(home);
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir) && !folders.contains(dir))
            folders.append(dir);
    return folders;
}

SoundTheme::Lookup SoundTheme::find(
    const QString& event, const QString& theme, const QStringList& dataFolders, const QString& locale)
{
    Lookup found;
    if (event.isEmpty())
        return found;
    QStringList names { event };
    for (QString name = event; name.contains(u'-');) {
        name.truncate(name.lastIndexOf(u'-'));
        if (!name.isEmpty())
            names.append(name);
    }
    QString messages = locale;
    if (messages.isNull()) {
        const char* current = std::setlocale(LC_MESSAGES, nullptr);
        messages = current ? QString::fromLocal8Bit(current) : QString();
    }
    const QStringList locales = localeVariants(messages);
    // The theme with its ancestors, depth first, each once (a theme may name itself or a loop),
    // then the theme every other falls back to.
    QStringList visited;
    std::function<bool(const QString&, int)> search = [&](const QString& name, int depth) {
        // A name that could leave the folder "sounds" is no theme.
        if (name.isEmpty() || name.contains(u'/') || name == QStringLiteral("..")
            || name == QStringLiteral(".") || visited.contains(name) || depth > 16)
            return false;
        visited.append(name);
        QStringList parents;
        if (findInTheme(name, names, dataFolders, locales, parents, found))
            return true;
        for (const QString& parent : std::as_const(parents))
            if (search(parent, depth + 1))
                return true;
        return false;
    };
    if (search(theme, 0) || search(QStringLiteral("freedesktop"), 0))
        return found;
    return Lookup {};
}
