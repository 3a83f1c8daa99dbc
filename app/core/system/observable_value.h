#pragma once

#include <QObject>

#include <utility>

namespace velk {

// The signal half of an observable value; templates cannot declare signals themselves.
class ObservableNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

// One value that tells its listeners when it is set. Setting an equal value still notifies:
// callers such as the tool picker hand the same tool twice and expect the reveal twice.
template <typename T> class ObservableValue : public ObservableNotifier {
public:
    explicit ObservableValue(T initial = T{}, QObject* parent = nullptr)
        : ObservableNotifier(parent), m_value(std::move(initial))
    {
    }

    const T& value() const { return m_value; }
    void setValue(T value)
    {
        m_value = std::move(value);
        emit changed();
    }

private:
    T m_value;
};

} // namespace velk
