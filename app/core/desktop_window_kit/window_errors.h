#pragma once

#include <QString>

#include <stdexcept>

namespace velk {

// The window kit's failures, each carrying the exact text the other windows and the log show.
class WindowError : public std::runtime_error {
public:
    explicit WindowError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Malformed start arguments of a sub-window.
class WindowFormatError : public WindowError {
public:
    using WindowError::WindowError;
};

// A JSON value of the wrong type where a window record expected another.
class WindowTypeError : public WindowError {
public:
    using WindowError::WindowError;
};

// A request the service refuses before doing anything (unknown page type, bad size).
class WindowArgumentError : public WindowError {
public:
    using WindowError::WindowError;
};

// An operation that may not happen in this state (a launch whose page is not registered).
class WindowStateError : public WindowError {
public:
    using WindowError::WindowError;
};

// A wait that ran out of time.
class WindowTimeoutError : public WindowError {
public:
    using WindowError::WindowError;
};

// An error reply on the host channel: a code and an optional message.
class WindowChannelError : public WindowError {
public:
    WindowChannelError(QString code, const QString& message = {})
        : WindowError(message.isEmpty() ? code : message), m_code(std::move(code)), m_text(message)
    {
    }
    const QString& code() const { return m_code; }
    // The message part of the reply; empty when the reply has none.
    const QString& text() const { return m_text; }

    static WindowChannelError windowClosed(qint64 windowId)
    {
        return WindowChannelError(QStringLiteral("window_closed"),
                                  QStringLiteral("Window %1 is closed").arg(windowId));
    }

private:
    QString m_code;
    QString m_text;
};

// The channel's not-implemented reply: a method this window does not answer.
class WindowNotImplementedError : public WindowError {
public:
    explicit WindowNotImplementedError(const QString& method)
        : WindowError(QStringLiteral("Not implemented: ") + method)
    {
    }
};

} // namespace velk
