#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <utility>

// The single exception type thrown by core code. Subsystems derive from it
// (the database layer adds engine codes) so callers that only need a message
// for the user can catch this one type.
class KalvorError : public std::exception
{
public:
    explicit KalvorError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }

    // Kept as a member so the pointer stays valid for the exception's lifetime.
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
