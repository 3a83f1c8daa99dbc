#pragma once

#include "core/widgets/keyed_widgets.h"
#include "features/toolbox/domain/stopwatch/stopwatch_lap.h"

#include <QCoroTask>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velk {

class AppHeading;
class AppSwitch;
class DashboardController;
class LocaleTag;
class TextModel;
class VisibleClock;

// The stopwatch screens' own texts: English, Simplified or Traditional Chinese by the UI locale.
struct StopwatchTexts {
    QString lapTime;
    QString resetQuestion;
    QString lapNote;
    QString largeHint;
    QString largeSwitch;
    QString history;
    QString totalElapsed;
    QString noLaps;
    QString clearLaps;
    QString clearQuestion;

    static StopwatchTexts forLocale(const LocaleTag& locale);
    static StopwatchTexts current();
};

// The running time: hours (not wrapped at a day, at least two digits), minutes and seconds, and
// the first `fractionDigits` digits of the microseconds within the second, cut, never rounded.
QString duration(std::chrono::microseconds elapsed, int fractionDigits = 2);

// The block that the laps add to the quick note: a title line and one line per lap, oldest first.
QString stopwatchNoteBlock(const QList<StopwatchLap>& newestFirst);

// The stopwatch's elapsed time, refreshing itself every 40 ms while the stopwatch runs and the
// view is shown in the foreground (once a second, without the fraction, under reduced motion).
class StopwatchReadout : public QWidget {
    Q_OBJECT
public:
    StopwatchReadout(DashboardController* controller, bool large, QWidget* parent = nullptr);

    // The time as shown, without the break opportunities of the large form.
    QString text() const;
    QLabel* label() const { return m_label; }
    VisibleClock* clock() const { return m_clock; }
    void refresh();
    // The large form's digits grow with the room they have: at most this wide and tall.
    void fitLargeDigits(QSize room);

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void align();

    QPointer<DashboardController> m_controller;
    bool m_large;
    VisibleClock* m_clock;
    QLabel* m_label = nullptr;
    QString m_text;
    QSize m_largeRoom;
};

// A lap's note field. It shares the lap's note with every other field showing that lap: typing
// sets the note, a change made elsewhere shows here, and neither echoes back.
class StopwatchLapNote : public QWidget {
    Q_OBJECT
public:
    StopwatchLapNote(const StopwatchLap& lap, const QString& label, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_input; }
    void setLabel(const QString& label);

private:
    // Held so the note outlives the lap list that dropped it for as long as this field shows it.
    std::shared_ptr<LapNote> m_note;
    QLabel* m_caption;
    QLineEdit* m_input;
};

// One lap: its number, split, total, fastest or slowest mark and note field.
class StopwatchLapTile : public QFrame {
    Q_OBJECT
public:
    explicit StopwatchLapTile(const StopwatchLap& lap, QWidget* parent = nullptr);

    // The lap's number and mark, which change as laps are added.
    void setPlace(int number, const QString& mark);
    QString title() const;
    QString splitText() const;
    QString totalLine() const;
    QString mark() const;
    StopwatchLapNote* note() const { return m_note; }
    bool sideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();
    void restyle();
    void arrange();

    StopwatchLap m_lap;
    int m_number = 0;
    bool m_sideBySide = false;
    QLabel* m_title;
    QLabel* m_lapTimeLabel;
    QLabel* m_split;
    QLabel* m_total;
    QLabel* m_mark;
    QBoxLayout* m_blocks;
    QWidget* m_details;
    StopwatchLapNote* m_note;
};

// The card of a finished session on the full page: the total time, its laps and "Clear laps".
class StopwatchHistory : public QFrame {
    Q_OBJECT
public:
    StopwatchHistory(DashboardController* controller, QWidget* parent = nullptr);

    // Where the content puts the lap tiles while the card shows.
    QVBoxLayout* tileSlot() const { return m_slot; }
    void setLapCount(int count);
    QString totalText() const;
    QLabel* emptyText() const { return m_empty; }
    QPushButton* clearButton() const { return m_clear; }
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> clear();
    void retranslate();
    void restyle();

    QPointer<DashboardController> m_controller;
    int m_count = 0;
    AppHeading* m_heading;
    QLabel* m_totalLabel;
    QLabel* m_total;
    QLabel* m_empty;
    QVBoxLayout* m_slot;
    QPushButton* m_clear;
};

// The full-screen large digits with a Lap button; Escape or a click on the digits closes it.
class StopwatchLargeDisplay : public QWidget {
    Q_OBJECT
public:
    explicit StopwatchLargeDisplay(DashboardController* controller, QWidget* parent = nullptr);

    StopwatchReadout* readout() const { return m_readout; }
    QPushButton* lapButton() const { return m_lap; }
    void closePage();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    QPointer<DashboardController> m_controller;
    StopwatchReadout* m_readout;
    QPushButton* m_lap;
};

// The stopwatch tool on a card and on the full page.
class StopwatchContent : public QWidget {
    Q_OBJECT
public:
    StopwatchContent(DashboardController* controller, bool expanded, TextModel* note,
                     QWidget* parent = nullptr);

    // Whether a lap save is running for the controller, from any stopwatch screen.
    static bool noteSavePending(const DashboardController* controller);

    StopwatchReadout* readout() const { return m_readout; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* lapButton() const { return m_lap; }
    QPushButton* resetButton() const { return m_reset; }
    // Null on the card.
    AppSwitch* largeSwitch() const { return m_largeSwitch; }
    // Null until shown (loaded and the notes tool enabled).
    QPushButton* appendButton() const { return m_append; }
    StopwatchHistory* history() const { return m_history; }
    bool historyShown() const;
    bool largeDisplayOpen() const { return m_largeOpen; }
    bool noteSaveRunning() const { return m_saving; }
    // The lap tiles shown, newest first.
    QList<StopwatchLapTile*> lapTiles() const;

    void reset();
    void openLargeDisplay();
    QCoro::Task<> appendToNote();

private:
    QCoro::Task<> confirmReset();
    void refresh();
    void retranslate();

    QPointer<DashboardController> m_controller;
    bool m_expanded;
    QPointer<TextModel> m_note;
    bool m_largeOpen = false;
    bool m_saving = false;
    bool m_syncingSwitch = false;

    AppSwitch* m_largeSwitch = nullptr;
    QLabel* m_largeLabel = nullptr;
    QLabel* m_largeHint = nullptr;
    StopwatchReadout* m_readout;
    QPushButton* m_start;
    QPushButton* m_lap;
    QPushButton* m_reset;
    QVBoxLayout* m_column;
    QWidget* m_lapList;
    QVBoxLayout* m_lapLayout;
    StopwatchHistory* m_history = nullptr;
    QPushButton* m_append = nullptr;
    // Tiles by their lap's note, which is one object per lap.
    std::unique_ptr<KeyedWidgets<const LapNote*, StopwatchLapTile>> m_tiles;
};

} // namespace velk
