/*
 * Loads the holiday calendars on a worker thread and hands them to the awaiting coroutine. The
 * worker returns either the calendars or an error text, and the coroutine turns that text back
 * into an exception for its caller.
 */
#include "features/toolbox/data/world_clock_holiday_store.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <variant>

namespace velk {

namespace {

using HolidayRead = std::variant<WorldClockHolidays, QString>;

// Runs on a pool thread, so it works on nothing but its argument and locals. A format error leaves
// as text, so no exception has to cross the future.
HolidayRead readHolidayFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return WorldClockHolidays();
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so a cut-off text must be dropped before
    // it reaches the parser.
    if (file.error() != QFileDevice::NoError)
        return WorldClockHolidays();
    try {
        return WorldClockHolidays::parse(bytes);
    } catch (const HolidayFormatError& error) {
        return QString::fromStdString(error.what());
    }
}

// Kept out of the coroutine: GCC 12 mishandles a lambda temporary inside a co_await expression.
QFuture<HolidayRead> readHolidaysInBackground(const QString& path)
{
    // The path is captured by value because the caller's string may be gone when the worker runs.
    return QtConcurrent::run([path] { return readHolidayFile(path); });
}

} // namespace

QString worldClockHolidaysPath(const QString& assetsPath)
{
    return QDir(assetsPath).filePath(QStringLiteral("dashboard/world-clock-holidays.json"));
}

QCoro::Task<WorldClockHolidays> loadWorldClockHolidays(QString path)
{
    auto readHolidaysInBackgroundTask = readHolidaysInBackground(path);
    const HolidayRead read = co_await readHolidaysInBackgroundTask;
    if (const auto* failure = std::get_if<QString>(&read))
        throw HolidayFormatError(failure->toStdString());
    const WorldClockHolidays holidays = std::get<WorldClockHolidays>(read);
    co_return holidays;
}

} // namespace velk
