#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace velk {

// Small view state (a section's expanded flag, a scroll offset) that a page keeps for the views
// it rebuilds, by a stable identity, for as long as the page lives. Never saved.
class PageStorage {
public:
    std::optional<QVariant> read(const QString& identity) const
    {
        const auto found = m_values.constFind(identity);
        if (found == m_values.constEnd())
            return std::nullopt;
        return *found;
    }
    void write(const QString& identity, QVariant value) { m_values.insert(identity, std::move(value)); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace velk
