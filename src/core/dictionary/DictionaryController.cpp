/*
 * Finds, reads and caches the chosen dictionary and hands its text to the word queue.
 * loadDictionary and refillWordQueue both go through readChosen, which returns a shared, read-only
 * text, so the cache and the queue hold the same one. A read that fails throws before the queue is
 * touched.
 */
#include "core/dictionary/DictionaryController.h"

#include "core/chat/ChatWriter.h"
#include "core/dictionary/DictionaryFile.h"
#include "core/platform/Dialogs.h"
#include "core/platform/ProgramPlaces.h"
#include "core/platform/TextField.h"

#include <QDir>
#include <QFileInfo>

DictionaryController::DictionaryController(const ProgramPlaces& places, const TextField& chosenName,
    Dialogs& dialogs, ChatWriter& chat, QObject* parent)
    : QObject(parent)
    , m_folder(places.dictionaryFolder())
    , m_chosenName(chosenName)
    , m_dialogs(dialogs)
    , m_chat(chat)
{
}

QString DictionaryController::dictionaryPath(const QString& name) const
{
    // The two are joined as they stand: no separator is added between them.
    return m_folder + name;
}

QString DictionaryController::chosenPath() const
{
    return dictionaryPath(m_chosenName.text());
}

QStringList DictionaryController::listDictionaries() const
{
    const QDir folder(m_folder);
    return folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

void DictionaryController::loadDictionary()
{
    std::shared_ptr<const DictionaryText> entries = readChosen();
    // Counted before the move empties the pointer, and stored only once assign has succeeded.
    const qsizetype size = entries->count();
    m_queue.assign(std::move(entries)); // leaves the queue as it was when it fails
    m_dictionarySize = size;
    if (m_dictionarySize == 0)
        m_dialogs.showMessage(QStringLiteral("Словарь пустой"));
    m_chat.followEnd();
    Q_EMIT loaded();
}

void DictionaryController::refillWordQueue()
{
    m_chat.sayBotLine(QStringLiteral("Словарь перезагружен!"), true);
    m_queue.assign(readChosen());
}

std::shared_ptr<const DictionaryText> DictionaryController::readChosen()
{
    const QString path = chosenPath();
    QByteArray bytes = DictionaryFile::readBytes(path);
    // The end of a pass reads the same file again, mostly unchanged: comparing the
    // bytes costs far less than decoding them.
    if (m_lastText && bytes == m_lastText->bytes())
        return m_lastText;
    // Nothing stays cached if checkEntries throws below, so a refused file is checked again next
    // time.
    m_lastText.reset();
    auto text = std::make_shared<const DictionaryText>(DictionaryFile::index(bytes));
    DictionaryFile::checkEntries(path, *text);
    m_lastText = text;
    return text;
}

void DictionaryController::openInEditor()
{
    const QString path = chosenPath();
    // A missing file, or an empty name, which leaves the folder's own path, opens nothing.
    if (QFileInfo(path).isFile())
        Q_EMIT editRequested(path);
}
