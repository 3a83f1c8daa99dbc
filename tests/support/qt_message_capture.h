#pragma once

#include <QStringList>
#include <QtGlobal>

namespace velk::test {

// Takes every message Qt (or our code) logs while it lives, in place of printing it, so a test can
// say that a run left stderr empty. One at a time.
class QtMessageCapture {
public:
    QtMessageCapture() : m_previous(qInstallMessageHandler(&QtMessageCapture::take)) { messages().clear(); }
    ~QtMessageCapture() { qInstallMessageHandler(m_previous); }
    QtMessageCapture(const QtMessageCapture&) = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    QStringList taken() const { return messages(); }

private:
    static QStringList& messages()
    {
        static QStringList list;
        return list;
    }
    static void take(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        messages().append(message);
    }

    QtMessageHandler m_previous;
};

} // namespace velk::test
