#pragma once

#include "dictionary/WordQueue.h"

#include <QString>

#include <functional>

class ChatWriter;
class Dialogs;
class QComboBox;

// The dictionary folder "dic" beside the program, the box that names the chosen
// dictionary, the queue of its entries not yet asked, and the edit button.
class DictionaryController
{
public:
    DictionaryController(QComboBox& box, QString programFolder, Dialogs& dialogs, ChatWriter& chat);

    // Makes the input line the window's active control (after a load).
    void setMakeInputActive(std::function<void()> makeInputActive)
    {
        m_makeInputActive = std::move(makeInputActive);
    }
    // Opens a file with the desktop's default application; replaceable in tests.
    void setOpenFile(std::function<void(const QString&)> openFile) { m_openFile = std::move(openFile); }

    QString dictionaryPath(const QString& name) const;
    void listDictionaries();
    void loadDictionary();
    void refillWordQueue();
    void openInEditor();

    WordQueue& wordQueue() { return m_queue; }
    qsizetype dictionarySize() const { return m_dictionarySize; }

private:
    QComboBox& m_box;
    QString m_programFolder;
    Dialogs& m_dialogs;
    ChatWriter& m_chat;
    std::function<void()> m_makeInputActive;
    std::function<void(const QString&)> m_openFile;
    WordQueue m_queue;
    qsizetype m_dictionarySize = 0;
};
