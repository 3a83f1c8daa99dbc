/*
 * Builds the exception for a failed exchange. The text for what() is composed once, at
 * construction, from the same kind, host and status that stay readable through the accessors.
 */
#include "platform/http/http_error.h"

namespace velk {

QString httpErrorKindName(HttpErrorKind kind)
{
    // Without a default, a compiler that checks enum switches can report a kind that has no name
    // yet; a value outside the list falls through to "unknown".
    switch (kind) {
    case HttpErrorKind::invalidAddress:
        return QStringLiteral("invalidAddress");
    case HttpErrorKind::invalidHeader:
        return QStringLiteral("invalidHeader");
    case HttpErrorKind::connectTimeout:
        return QStringLiteral("connectTimeout");
    case HttpErrorKind::headTimeout:
        return QStringLiteral("headTimeout");
    case HttpErrorKind::idleTimeout:
        return QStringLiteral("idleTimeout");
    case HttpErrorKind::deadline:
        return QStringLiteral("deadline");
    case HttpErrorKind::cancelled:
        return QStringLiteral("cancelled");
    case HttpErrorKind::tls:
        return QStringLiteral("tls");
    case HttpErrorKind::network:
        return QStringLiteral("network");
    case HttpErrorKind::malformedResponse:
        return QStringLiteral("malformedResponse");
    case HttpErrorKind::tooLarge:
        return QStringLiteral("tooLarge");
    }
    return QStringLiteral("unknown");
}

namespace {

std::string httpErrorMessage(HttpErrorKind kind, const QString& host, std::optional<int> status)
{
    // Both values go in with one arg call, so a "%1" inside the host stays as text. A tooLarge
    // after status 200 ends in "tooLarge (host h, status 200)"; without a status it ends after the
    // host.
    QString text = QStringLiteral("HTTP request failed: %1 (host %2").arg(httpErrorKindName(kind), host);
    if (status)
        text += QStringLiteral(", status %1").arg(*status);
    text += QLatin1Char(')');
    return text.toStdString();
}

} // namespace

// The base class is initialised first, so the message reads host before it is moved into m_host.
HttpError::HttpError(HttpErrorKind kind, QString host, std::optional<int> status, qint64 bodyBytes,
                     QList<QSslError::SslError> tlsErrors)
    : std::runtime_error(httpErrorMessage(kind, host, status)), m_kind(kind), m_host(std::move(host)),
      m_status(status), m_bodyBytes(bodyBytes), m_tlsErrors(std::move(tlsErrors))
{
}

bool HttpError::isTimeout() const
{
    return m_kind == HttpErrorKind::connectTimeout || m_kind == HttpErrorKind::headTimeout ||
           m_kind == HttpErrorKind::idleTimeout || m_kind == HttpErrorKind::deadline;
}

} // namespace velk
