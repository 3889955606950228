#pragma once

#include "core/dictionary/WordQueue.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class ChatWriter;
class Dialogs;
class ProgramPlaces;
class TextField;

// The dictionary folder ("dic" beside the program, or the player's own), the name of the chosen
// dictionary (read from its box at the moment of use), the queue of its entries
// not yet asked, and the edit button.
class DictionaryController : public QObject
{
    Q_OBJECT

public:
    DictionaryController(const ProgramPlaces& places, const TextField& chosenName, Dialogs& dialogs,
        ChatWriter& chat, QObject* parent = nullptr);

    QString dictionaryPath(const QString& name) const;
    // Every entry of the folder but "." and "..", hidden files and sub-folders
    // included, in the order the file system gives them.
    QStringList listDictionaries() const;
    // Throws Failure when the chosen file cannot be read.
    void loadDictionary();
    void refillWordQueue();
    void openInEditor();

    WordQueue& wordQueue() { return m_queue; }
    qsizetype dictionarySize() const { return m_dictionarySize; }

Q_SIGNALS:
    // A load has ended; the input line is to become the active control.
    void loaded();
    // The edit button: the file is to be opened in the desktop's text editor.
    void editRequested(const QString& path);

private:
    QString chosenPath() const;

    QString m_folder;
    const TextField& m_chosenName;
    Dialogs& m_dialogs;
    ChatWriter& m_chat;
    // Reads the chosen file; a file whose bytes are those read last is not indexed again.
    std::shared_ptr<const DictionaryText> readChosen();

    WordQueue m_queue;
    std::shared_ptr<const DictionaryText> m_lastText;
    qsizetype m_dictionarySize = 0;
};
