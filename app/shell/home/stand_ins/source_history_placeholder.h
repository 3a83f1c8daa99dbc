#pragma once

#include <QObject>

namespace velk {

// Stands in for the shared history of model-cited sites until the web directory feature brings
// it: empty, never loaded, and quiet once disposed.
class SourceHistoryPlaceholder : public QObject {
    Q_OBJECT
public:
    explicit SourceHistoryPlaceholder(QObject* parent = nullptr);

    void dispose();
    bool disposed() const { return m_disposed; }

signals:
    void changed();

private:
    bool m_disposed = false;
};

} // namespace velk
