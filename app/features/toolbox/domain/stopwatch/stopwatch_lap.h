#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace velk {

// The user's note for one lap. Several screens may show the same lap, so they share this one
// object and listen to it.
class LapNote : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QString& text() const { return m_text; }
    // Notifies only when the text differs.
    void setText(const QString& text);

signals:
    void changed(const QString& text);

private:
    QString m_text;
};

// One lap of the stopwatch. Copies share the note.
class StopwatchLap {
public:
    using Duration = std::chrono::microseconds;

    // `previousTotal` is zero for a session's first lap.
    StopwatchLap(Duration total, Duration previousTotal);

    Duration total() const { return m_total; }
    Duration split() const { return m_split; }
    LapNote& note() const { return *m_note; }
    const std::shared_ptr<LapNote>& sharedNote() const { return m_note; }

private:
    Duration m_total;
    Duration m_split;
    std::shared_ptr<LapNote> m_note;
};

} // namespace velk
