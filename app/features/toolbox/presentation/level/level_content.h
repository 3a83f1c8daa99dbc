#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/application/tool_inputs.h"
#include "features/toolbox/data/level_store.h"
#include "features/toolbox/domain/level/level_measurement.h"

#include <QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velk {

class AppHeading;
class LevelDial;
class LimitedLineEdit;
class PreferencesStore;
class TextCounter;

// "Y Pitch  1.2°": the axis letter, its label and the angle with one decimal ("—" without one);
// a magnitude below 0.05 reads 0.0, never -0.0.
QString axisReadout(const QString& letter, const QString& label, std::optional<double> angle);

// A typed number: trimmed, "," read as ".", then a plain decimal; none for anything else or a
// value beyond the double range.
std::optional<double> levelManualNumber(const QString& text);

// The label dialog of a record: one field of at most 80 characters with its counter.
class LevelLabelDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr qsizetype kLabelLimit = 80;

    LevelLabelDialog(const QString& label, QWidget* parent = nullptr);
    LimitedLineEdit* field() const { return m_field; }
    TextCounter* counter() const { return m_counter; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    LimitedLineEdit* m_field;
    TextCounter* m_counter;
    QPushButton* m_save;
    QPushButton* m_cancel;
};

// One saved reading: when it was taken, its angles, its label and its two actions.
class LevelRecordCard : public QFrame {
    Q_OBJECT
public:
    explicit LevelRecordCard(QWidget* parent = nullptr);
    void setRecord(const LevelRecord& record, bool busy);
    const LevelRecord& record() const { return m_record; }
    QLabel* timeLine() const { return m_time; }
    QLabel* readouts() const { return m_readouts; }
    QLabel* labelLine() const { return m_label; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }

signals:
    void editRequested();
    void deleteRequested();

private:
    void restyle();

    LevelRecord m_record;
    QLabel* m_time;
    QLabel* m_readouts;
    QLabel* m_label;
    QToolButton* m_edit;
    QToolButton* m_delete;
};

// The level: typed distance and rises turned into slope angles on the bubble gauge and as
// numbers, and on the full page the saved angle records with their labels.
class LevelContent : public QWidget {
    Q_OBJECT
public:
    // Without preferences the store is the application's, found from where the view sits.
    LevelContent(bool expanded, ToolInputs::Level level, std::shared_ptr<PreferencesStore> preferences = {},
                 QWidget* parent = nullptr);

    // What the screen derives from the inputs now.
    std::optional<double> xAngle() const;
    std::optional<double> yAngle() const;
    std::optional<LevelAngles> measurement() const;
    std::optional<QPointF> dialOffset() const;
    bool aligned() const;

    const std::optional<LevelData>& data() const { return m_data; }
    bool loadFailed() const { return m_loadFailed; }
    bool busy() const { return m_busy; }
    bool saved() const { return m_saved; }

    QPushButton* viewButton(LevelView view) const;
    QLineEdit* distanceField() const { return m_distance; }
    QLineEdit* riseXField() const { return m_riseX; }
    QLineEdit* riseYField() const { return m_riseY; }
    QLabel* distanceError() const { return m_distanceError; }
    QLabel* riseXError() const { return m_riseXError; }
    QLabel* riseYError() const { return m_riseYError; }
    LevelDial* dial() const { return m_dial; }
    QLabel* statusLine() const { return m_status; }
    // The readout lines shown, in order.
    QStringList readoutLines() const;
    // Null on the card.
    QPushButton* saveButton() const { return m_save; }
    QLabel* loadFailedLine() const { return m_failed; }
    QPushButton* retryButton() const { return m_retry; }
    QWidget* recordsSection() const { return m_records; }
    QLabel* savedLine() const { return m_savedLine; }
    QLabel* emptyLine() const { return m_empty; }
    // The record cards in stored order.
    QList<LevelRecordCard*> recordCards() const;

    void saveAngle();
    QCoro::Task<> editLabel(LevelRecord record);
    QCoro::Task<> deleteRecord(LevelRecord record);
    void reload();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void start();
    QCoro::Task<> load();
    QCoro::Task<> write(std::function<QCoro::Task<>(const LevelStore&)> operation, bool savingAngle);
    void onStoreChange(const LevelData& data);
    void refresh();
    void refreshRecords();
    void retranslate();
    void restyle();
    QWidget* numberField(QLineEdit** field, QLabel** caption, QLabel** error, TextModel* model,
                         const QString& name);

    bool m_expanded;
    ToolInputs::Level m_level;
    std::shared_ptr<PreferencesStore> m_preferences;
    std::optional<LevelStore> m_store;
    bool m_started = false;
    bool m_restyling = false;

    std::optional<LevelData> m_data;
    bool m_loadFailed = false;
    bool m_busy = false;
    bool m_saved = false;

    QLabel* m_help;
    QButtonGroup* m_viewGroup;
    QLineEdit* m_distance;
    QLineEdit* m_riseX;
    QLineEdit* m_riseY;
    QLabel* m_distanceCaption;
    QLabel* m_riseXCaption;
    QLabel* m_riseYCaption;
    QLabel* m_distanceError;
    QLabel* m_riseXError;
    QLabel* m_riseYError;
    QWidget* m_riseXBox;
    QWidget* m_riseYBox;
    LevelDial* m_dial;
    QLabel* m_status;
    QLabel* m_readoutY;
    QLabel* m_readoutX;
    QPushButton* m_save = nullptr;
    QLabel* m_failed;
    QPushButton* m_retry;
    QWidget* m_records = nullptr;
    AppHeading* m_recordsHeading = nullptr;
    QLabel* m_savedLine = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_cardLayout = nullptr;
    // Record cards by record id, so a card keeps its identity when others come and go.
    std::unique_ptr<KeyedWidgets<QString, LevelRecordCard>> m_cards;
};

} // namespace velk
