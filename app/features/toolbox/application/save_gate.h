#pragma once

#include <QObject>

namespace velk {

// A one-way gate that steps of an ordered queue wait on: it opens once, and whoever waits then
// goes on. Held by shared pointers, so a waiting step keeps the gate it waits on alive.
class SaveGate : public QObject {
    Q_OBJECT
public:
    explicit SaveGate(bool open = false) : m_open(open) {}

    bool isOpen() const { return m_open; }
    void open()
    {
        if (m_open)
            return;
        m_open = true;
        emit opened();
    }

signals:
    void opened();

private:
    bool m_open;
};

} // namespace velk
