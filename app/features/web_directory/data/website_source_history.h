#pragma once

#include "core/system/serial_queue.h"
#include "features/web_directory/domain/website_source.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace velk {

class PreferencesStore;

// The history of sites that model answers cited ("AI sources"), newest first, with the switch for
// saving them automatically. One instance lives for the whole run (the home page owns it) and is
// shared by the assistant and the directory.
//
// Every operation (except recording nothing) waits for the ones started before it, so a record,
// a removal and a switch change started together apply in that order, each on the state the one
// before left. Each reads the stored record first until one read has succeeded; a stored text
// that is not JSON fails that read (and the operation), and is read again by the next operation,
// so it is never written over. State in memory changes only after its write succeeded; a failed
// write fails only its own operation. Operations queued before dispose() still run and write,
// but nobody is notified any more.
class WebsiteSourceHistory : public QObject {
    Q_OBJECT
public:
    static inline const QString key = QStringLiteral("velk.directory.aiSources.v1");

    explicit WebsiteSourceHistory(std::shared_ptr<PreferencesStore> preferences, QObject* parent = nullptr);
    ~WebsiteSourceHistory() override;

    // Completes once the stored history has been read (at once, behind the queue, once it has).
    QCoro::Task<> load();
    // Puts the sources in front, in the order given; a source already kept moves to the front and
    // keeps its stored title or summary where the new copy has none. With `automatic` set while
    // the switch is off, nothing is written. An empty list completes at once without reading.
    QCoro::Task<> record(QList<WebsiteSource> sources, bool automatic);
    // Removes the entry with that key ("ai:" and the address); writes even when it is absent.
    QCoro::Task<> remove(QString entryKey);
    QCoro::Task<> setAutomatic(bool value);

    // All these throw the failure of their own read or write (PreferencesError, JsonFormatError).

    QList<WebsiteSource> sources() const;
    bool automatic() const;
    bool isLoaded() const;
    bool isDisposed() const;

    // Ends notifications and lets go of the listeners; queued operations still run.
    void dispose();

signals:
    void changed();

private:
    struct State;
    static QCoro::Task<> read(std::shared_ptr<State> state);
    static QCoro::Task<> save(std::shared_ptr<State> state, bool automatic, QList<WebsiteSource> entries);
    static QCoro::Task<> recordStep(std::shared_ptr<State> state, QList<WebsiteSource> sources,
                                    bool automatic);
    static QCoro::Task<> removeStep(std::shared_ptr<State> state, QString entryKey);
    static QCoro::Task<> setAutomaticStep(std::shared_ptr<State> state, bool value);

    std::shared_ptr<State> m_state;
    SerialQueue m_queue;
};

} // namespace velk
