#pragma once

#include <QString>

#include <exception>

// A failure that ends an event handler at the failing step. The handler's caller
// shows the text in a message box and the program goes on with the next event.
class Failure : public std::exception
{
public:
    explicit Failure(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
