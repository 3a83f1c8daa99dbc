#pragma once

#include <QLayout>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velk {

// Keeps one child widget per key across a screen's refreshes. Qt widgets are not rebuilt: a row
// that stays keeps its very widget, so the focus inside it, a text cursor, a selection and the
// scroll position of the list around it survive a refresh. Each refresh names the keys to show
// in order; rows of new keys are made, rows of keys gone are removed, and rows are moved in the
// layout only when the order changed.
//
// The layout holds the keyed rows and nothing else; rows are made as children of its widget.
template <typename Key, typename W = QWidget> class KeyedWidgets {
public:
    using Create = std::function<W*(const Key& key)>;
    // Whether a kept row still shows what the key stands for now; a row that does not is made
    // again (a record changed under the same id, a setting the row was built with).
    using Fits = std::function<bool(W* row, const Key& key)>;

    explicit KeyedWidgets(QLayout* layout) : m_layout(layout) {}
    KeyedWidgets(const KeyedWidgets&) = delete;
    KeyedWidgets& operator=(const KeyedWidgets&) = delete;

    // Shows exactly `keys` in this order (a key listed twice counts once). True when any row was
    // made, removed or moved.
    bool sync(const QList<Key>& keys, const Create& create, const Fits& fits = {})
    {
        QList<Key> wanted;
        for (const Key& key : keys) {
            if (!wanted.contains(key))
                wanted.append(key);
        }
        bool changed = false;

        // Rows of keys gone, rows already deleted elsewhere and rows that no longer fit go.
        for (auto it = m_rows.begin(); it != m_rows.end();) {
            W* row = it.value().data();
            if (row && wanted.contains(it.key()) && (!fits || fits(row, it.key()))) {
                ++it;
                continue;
            }
            retire(row);
            it = m_rows.erase(it);
            changed = true;
        }

        QList<W*> ordered;
        QList<W*> made;
        ordered.reserve(wanted.size());
        for (const Key& key : wanted) {
            W* row = m_rows.value(key).data();
            if (!row) {
                row = create(key);
                m_rows.insert(key, row);
                made.append(row);
                changed = true;
            }
            ordered.append(row);
        }

        if (m_layout && !inLayoutOrder(ordered)) {
            for (W* row : std::as_const(ordered))
                m_layout->removeWidget(row);
            for (W* row : std::as_const(ordered))
                m_layout->addWidget(row);
            changed = true;
        }
        // A new row shows at once unless it was made hidden on purpose; kept rows keep
        // whatever visibility the screen gave them.
        for (W* row : std::as_const(made)) {
            if (!(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                row->show();
        }
        m_keys = wanted;
        return changed;
    }

    // The row shown for the key; none when the key is not shown.
    W* widget(const Key& key) const { return m_rows.value(key).data(); }
    // The rows in the order shown.
    QList<W*> widgets() const
    {
        QList<W*> rows;
        for (const Key& key : m_keys) {
            if (W* row = widget(key))
                rows.append(row);
        }
        return rows;
    }
    const QList<Key>& keys() const { return m_keys; }
    int size() const { return int(m_keys.size()); }

    // Removes every row, for a refresh that must make all of them again.
    void clear()
    {
        for (const QPointer<W>& row : std::as_const(m_rows))
            retire(row.data());
        m_rows.clear();
        m_keys.clear();
    }

private:
    bool inLayoutOrder(const QList<W*>& ordered) const
    {
        if (m_layout->count() != ordered.size())
            return false;
        for (int i = 0; i < ordered.size(); ++i) {
            QLayoutItem* item = m_layout->itemAt(i);
            if (!item || item->widget() != ordered.at(i))
                return false;
        }
        return true;
    }

    // Deleted later: the row may be the sender of the signal that led to this refresh.
    void retire(W* row)
    {
        if (!row)
            return;
        if (m_layout)
            m_layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }

    QPointer<QLayout> m_layout;
    QList<Key> m_keys;
    QMap<Key, QPointer<W>> m_rows;
};

} // namespace velk
