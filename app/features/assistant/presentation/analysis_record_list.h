#pragma once

#include "features/assistant/application/assistant_chat.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>

#include <functional>

namespace velk {

// The rows of the analysis pane: the total first (a widget the pane gives), then the chat's usage
// records newest first. The model reads the records from the chat, so a record costs no more
// than its data.
class AnalysisRecordModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The record's place in the chat's list, oldest first.
    enum Role { RecordIndexRole = Qt::UserRole + 1 };

    explicit AnalysisRecordModel(QObject* parent = nullptr);

    // A new chat (or the same one anew) lists all its records; the same chat with more records
    // adds their rows under the total.
    void setChat(ChatPointer chat, qsizetype records);
    const ChatPointer& chat() const { return m_chat; }
    qsizetype records() const { return m_records; }
    // The record a row shows; rows from 1 on.
    const ModelUsageRecord* recordAt(int row) const;
    qsizetype recordIndexAt(int row) const { return m_records - row; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    ChatPointer m_chat;
    qsizetype m_records = 0;
};

// The list of the analysis pane. Each record's row (the model's identity, the token summary and
// the status line) is painted, not built of labels, and measured once per width; the total's row
// is the widget set on row 0. A click, Return, Enter or Space on a record opens its details.
class AnalysisRecordList : public QListView {
    Q_OBJECT
public:
    // Records laid out a turn.
    static constexpr int kBatch = 8;
    // What a list whose height follows its rows measures for it at most.
    static constexpr int kFollowedRows = 2 * kBatch;
    static constexpr int kFollowedHeight = 2000;

    explicit AnalysisRecordList(QWidget* parent = nullptr);

    AnalysisRecordModel* records() const { return m_model; }
    // The total's row, which the list sizes to its width.
    void setTotalRow(QWidget* row);
    QWidget* totalRow() const { return m_total; }

    // Records measured so far (a theme, language or width change measures them again as shown).
    int measuredRecords() const { return m_measured; }
    // A row's height at the view's width.
    int rowHeight(int row) const;
    // Drops what was measured and painted: the theme or the language changed.
    void restyle();
    // Asks for the height of its rows (the first few) rather than a list's usual size, for a sheet
    // that takes the height its content needs.
    void setHeightFollowsRows(bool follows);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    std::function<void(const ModelUsageRecord& record)> onOpen;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Delegate;
    struct Laid;
    // The row laid out at `width` (its own box from 0, 0).
    Laid layOutRecord(const ModelUsageRecord& record, int width) const;
    int rowHeightAt(int row, int width) const;
    void paintRecord(QPainter& painter, const ModelUsageRecord& record, const QRect& box, bool lit,
                     bool ring) const;
    void open(const QModelIndex& index);

    AnalysisRecordModel* m_model;
    QWidget* m_total = nullptr;
    // Heights by the record's place in the chat at one width.
    mutable QHash<qsizetype, int> m_heights;
    mutable int m_heightsWidth = -1;
    mutable QHash<qsizetype, int> m_otherHeights;
    mutable int m_otherWidth = -1;
    mutable int m_measured = 0;
    bool m_followsRows = false;
    // The keyboard brought the focus (or moved it since): the current row shows the focus ring.
    bool m_keyboardFocus = false;
};

} // namespace velk
