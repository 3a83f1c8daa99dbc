#pragma once

#include "platform/image_file_picker.h"
#include "platform/qr_image_scanner.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace velk::test {

// Holds a fake's answer back until the test opens it.
class ScanGate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return m_open; }
    void open()
    {
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open = false;
};

inline QCoro::Task<> passGate(std::shared_ptr<ScanGate> gate)
{
    if (gate && !gate->isOpen()) {
        auto opened = qCoro(gate.get(), &ScanGate::opened);
        co_await opened;
    }
}

// A picker that answers what it was told: a file, a cancel, or a failure.
class ScriptedImagePicker : public ImageFilePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickImage(QWidget* context, QString title) override
    {
        ++calls;
        lastContext = context;
        lastTitle = title;
        std::shared_ptr<ScanGate> gate = hold;
        QCoro::Task<> waiting = passGate(gate);
        co_await waiting;
        if (fail)
            throw FilePickError("picker broke");
        co_return answer;
    }

    std::optional<PickedFile> answer;
    bool fail = false;
    std::shared_ptr<ScanGate> hold;
    int calls = 0;
    QPointer<QWidget> lastContext;
    QString lastTitle;
};

// A scanner that answers what it was told, or fails like an unreadable file.
class ScriptedQrScanner : public QrImageScanner {
public:
    QCoro::Task<QList<DetectedCode>> scanFile(QString path) override
    {
        paths.append(path);
        std::shared_ptr<ScanGate> gate = hold;
        QCoro::Task<> waiting = passGate(gate);
        co_await waiting;
        if (fail)
            throw QrImageError("unreadable");
        co_return answer;
    }

    QList<DetectedCode> answer;
    bool fail = false;
    std::shared_ptr<ScanGate> hold;
    QStringList paths;
};

} // namespace velk::test
