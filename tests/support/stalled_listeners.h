#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace velk::test {

// Accepts TCP connections on 127.0.0.1 and never reads or writes: a peer that connected and went
// quiet. Over https the TLS handshake never finishes, so the client's connect phase never ends.
class SilentTcpServer : public QObject {
    Q_OBJECT
public:
    explicit SilentTcpServer(QObject* parent = nullptr);
    ~SilentTcpServer() override;

    quint16 port() const;
    QUrl url(const QString& scheme, const QString& path = QStringLiteral("/")) const;
    int connectionCount() const { return m_connections; }
    int openConnectionCount() const;

private:
    QTcpServer* m_listener;
    QList<QTcpSocket*> m_sockets;
    int m_connections = 0;
};

// A listening port on 127.0.0.1 whose accept queue is kept full, so the kernel drops every new
// connection attempt and a client's connect simply never completes (no refusal, no answer).
class UnansweredListener {
public:
    UnansweredListener();
    ~UnansweredListener();
    UnansweredListener(const UnansweredListener&) = delete;
    UnansweredListener& operator=(const UnansweredListener&) = delete;

    quint16 port() const { return m_port; }
    QUrl url(const QString& scheme, const QString& path = QStringLiteral("/")) const;

private:
    int m_listener = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace velk::test
