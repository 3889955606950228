#pragma once

#include "core/game/HeldKeys.h"

#include <QApplication>

// The program's application object. A key event that the application's event filters
// keep from its window and hand on later as a copy without the key's stamp gets its
// stamp back: Qt's accessibility bridge holds every key while an assistive program (a
// screen reader) listens to the keys, and the key is then timed from when it went down,
// not from when its copy came, however long it was held.
class GameApplication : public QApplication
{
    Q_OBJECT

public:
    GameApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    const HeldKeys& heldKeys() const { return m_heldKeys; }

private:
    HeldKeys m_heldKeys;
    // The key event from the window system being given to its window, and whether the
    // window handed it on to one of its widgets.
    const QEvent* m_delivering = nullptr;
    bool m_handedOn = false;
};
