/*
 * Links the name in the box to the files in "dic" and to the queue of words. loadDictionary fills
 * the queue and records its size; refillWordQueue fills it again once the game has used it up and
 * leaves that size alone. Both read the name the box holds at that moment.
 */
#include "dictionary/DictionaryController.h"

#include "console/ChatWriter.h"
#include "console/Transcript.h"
#include "dictionary/DictionaryFile.h"
#include "toolkit/Dialogs.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

DictionaryController::DictionaryController(
    QComboBox& box, QString programFolder, Dialogs& dialogs, ChatWriter& chat)
    : m_box(box)
    , m_programFolder(std::move(programFolder))
    , m_dialogs(dialogs)
    , m_chat(chat)
    , m_openFile([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
}

// The program folder must end in a separator, since "dic/" is appended directly.
QString DictionaryController::dictionaryPath(const QString& name) const
{
    return m_programFolder + QStringLiteral("dic/") + name;
}

void DictionaryController::listDictionaries()
{
    // Every entry but "." and "..", hidden files and sub-folders included, in the
    // order the file system gives them.
    const QDir folder(m_programFolder + QStringLiteral("dic"));
    const QStringList names = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Saved before the items are added, because filling the box can change its text.
    const QString text = m_box.currentText();
    m_box.addItems(names);
    // The box keeps the name it had, with no item selected.
    m_box.setCurrentIndex(-1);
    m_box.setEditText(text);
}

void DictionaryController::loadDictionary()
{
    // A file that cannot be opened throws here, before the old queue and size are touched.
    QStringList entries = DictionaryFile::read(dictionaryPath(m_box.currentText()));
    // Taken before the move below, which empties entries.
    m_dictionarySize = entries.size();
    m_queue.assign(std::move(entries));
    if (m_dictionarySize == 0)
        m_dialogs.showMessage(QStringLiteral("Словарь пустой"));
    m_chat.transcript().followEnd();
    if (m_makeInputActive)
        m_makeInputActive();
}

void DictionaryController::refillWordQueue()
{
    m_chat.sayBotLine(QStringLiteral("Словарь перезагружен!"), true);
    m_queue.assign(DictionaryFile::read(dictionaryPath(m_box.currentText())));
}

void DictionaryController::openInEditor()
{
    const QString path = dictionaryPath(m_box.currentText());
    // An empty name leads to the folder itself, which is no file, so nothing opens.
    if (!QFileInfo(path).isFile())
        return;
    if (m_openFile)
        m_openFile(path);
}
