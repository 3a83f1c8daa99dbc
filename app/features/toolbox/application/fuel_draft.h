#pragma once

#include "features/toolbox/application/text_model.h"

#include <QObject>

namespace velk {

// The fuel tool's input state, shared by its card and its full page. This holds the three typed
// values; the fuel tool adds its stored units and the loading of them.
class FuelDraft : public QObject {
    Q_OBJECT
public:
    explicit FuelDraft(QObject* parent = nullptr);

    TextModel* distance() const { return m_distance; }
    TextModel* consumption() const { return m_consumption; }
    TextModel* price() const { return m_price; }
    bool disposed() const { return m_disposed; }
    // Later loads are ignored after this.
    void dispose();

signals:
    void changed();

private:
    TextModel* m_distance;
    TextModel* m_consumption;
    TextModel* m_price;
    bool m_disposed = false;
};

} // namespace velk
