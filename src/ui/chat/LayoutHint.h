#pragma once

#include <QLabel>

class QLineEdit;
struct GameSession;

// The note beside the input line when its text seems typed on the wrong keyboard
// layout (KeyboardLayout::hint): what the text would be on the other one; or when it has
// «е» where the open word has «ё» (KeyboardLayout::letterYoHint), which judging counts wrong. It is a
// tooltip of its own, outside the window's controls: it takes no key and no focus,
// never changes the text, and goes as soon as the text no longer matches or is sent.
class LayoutHint : public QLabel
{
    Q_OBJECT

public:
    // Watches the input line; the open question's word comes from the session.
    LayoutHint(QLineEdit& input, const GameSession& session);

    // Looks at the text again: after each change of it and of the open question.
    void refresh();

Q_SIGNALS:
    // The hint has appeared with this text.
    void appeared(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QLineEdit& m_input;
    const GameSession& m_session;
};
