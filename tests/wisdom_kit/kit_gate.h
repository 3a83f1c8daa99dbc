#pragma once

#include "platform/url_launcher.h"

#include <QCoroSignal>
#include <QObject>

namespace velk::test {

// A launcher that holds its answer until the test gives it, so a screen can close meanwhile.
class HeldUrlLauncher : public QObject, public UrlLauncher {
    Q_OBJECT
public:
    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url);
        if (!m_answered) {
            auto answered = qCoro(this, &HeldUrlLauncher::answered);
            co_await answered;
        }
        co_return m_answer;
    }
    void answer(bool accepted)
    {
        m_answered = true;
        m_answer = accepted;
        emit answered();
    }

    QList<QUrl> opened;

signals:
    void answered();

private:
    bool m_answered = false;
    bool m_answer = false;
};

} // namespace velk::test
