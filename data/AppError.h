#pragma once

#include <QString>
#include <exception>

// The one exception type the application throws for anything the user must be
// told about. The command helper (toolkit/Command.h) shows message() in the
// standard error box; nothing else catches it except where a command says so.
class AppError : public std::exception
{
public:
    explicit AppError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
