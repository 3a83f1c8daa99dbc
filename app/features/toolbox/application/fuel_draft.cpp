#include "features/toolbox/application/fuel_draft.h"

namespace velk {

FuelDraft::FuelDraft(QObject* parent)
    : QObject(parent),
      m_distance(new TextModel(QString(), this)),
      m_consumption(new TextModel(QString(), this)),
      m_price(new TextModel(QString(), this))
{
    for (TextModel* model : {m_distance, m_consumption, m_price})
        connect(model, &TextModel::textChanged, this, &FuelDraft::changed);
}

void FuelDraft::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    for (TextModel* model : {m_distance, m_consumption, m_price})
        model->disconnect(this);
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace velk
