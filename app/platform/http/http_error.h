#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velk {

// Why an exchange ended without a response. Statuses are not failures here: a 404 or a 500 comes
// back as a response.
enum class HttpErrorKind {
    // The address is not an absolute http or https address with a host; nothing was sent.
    invalidAddress,
    // A header name or value holds a line break or NUL, which would split the request; nothing was sent.
    invalidHeader,
    // The connection (and, for https, the TLS handshake) was not up within the connect deadline.
    connectTimeout,
    // The response head did not arrive within the head deadline after the request went out.
    headTimeout,
    // No body chunk arrived within the idle deadline.
    idleTimeout,
    // The overall deadline of the exchange, or its body deadline, passed.
    deadline,
    // The caller cancelled through the request's token.
    cancelled,
    // The TLS handshake failed or the certificate was refused (never ignored).
    tls,
    // Any other failure of the connection or of the HTTP protocol, including a body cut short.
    network,
    // A response head that breaks HTTP's rules or passes this layer's bounds on a line, on the
    // number of lines or on its size, or whose body's length cannot be told.
    malformedResponse,
    // The body passed the request's cap.
    tooLarge,
};

// The member name ("connectTimeout"), for messages and tests.
QString httpErrorKindName(HttpErrorKind kind);

// The failure of one exchange. Its message names the kind, the host and the status when one had
// arrived, and nothing else: never a header, a body, a path, a query or user information.
class HttpError : public std::runtime_error {
public:
    HttpError(HttpErrorKind kind, QString host, std::optional<int> status = std::nullopt,
              qint64 bodyBytes = 0, QList<QSslError::SslError> tlsErrors = {});

    HttpErrorKind kind() const { return m_kind; }
    const QString& host() const { return m_host; }
    // The status of the response head, when the failure came after it.
    std::optional<int> status() const { return m_status; }
    // Body bytes received before the end (for tooLarge: the cap plus at most one chunk).
    qint64 bodyBytes() const { return m_bodyBytes; }
    // The certificate checks that failed, for kind tls (empty when the handshake itself failed).
    const QList<QSslError::SslError>& tlsErrors() const { return m_tlsErrors; }
    // One of the deadlines (connect, head, idle, body or overall).
    bool isTimeout() const;

private:
    HttpErrorKind m_kind;
    QString m_host;
    std::optional<int> m_status;
    qint64 m_bodyBytes;
    QList<QSslError::SslError> m_tlsErrors;
};

} // namespace velk
