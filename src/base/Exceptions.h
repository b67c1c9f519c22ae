#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The root of every error the program reports: a message for a person.
// The application object shows Message in its error box.
class Exception : public std::exception
{
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8(Message.toUtf8()) { }
    const char *what() const noexcept override { return utf8.constData(); }

    const QString Message;

private:
    const QByteArray utf8;
};

// A file operation failed; ErrorCode is the OS error number (errno; GetLastError() on Windows).
class EInOutError : public Exception
{
public:
    EInOutError(int errorCode, QString message) : Exception(std::move(message)), ErrorCode(errorCode) { }

    const int ErrorCode;
};

// The user stopped an operation (Cancel in a progress window); the error box
// says nothing for it.
class EAbort : public Exception
{
public:
    EAbort() : Exception(QString()) { }
};

// A text cannot be converted to or stored in the form asked for.
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
