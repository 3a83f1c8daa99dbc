/*
 * Routes error reports to one process-wide replaceable sink, or to the log while no sink is set.
 * Exceptions are turned into text first, so both overloads end in the same path.
 */
#include "core/system/error_reporter.h"

#include "core/system/log_categories.h"

#include <QDebug>

namespace velk {

namespace {

ErrorReportSink& errorReportSink()
{
    // Made on first use, so a report during static initialization still finds it constructed.
    static ErrorReportSink sink;
    return sink;
}

void logErrorReport(const ErrorReport& report)
{
    // Passing both texts to one arg() call keeps a "%2" inside the context from being replaced.
    qCWarning(logErrors).noquote() << QStringLiteral("Caught error %1: %2").arg(report.context, report.error);
}

QString describeReportedError(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        // An exception_ptr reveals its exception only by rethrowing, and must not be null for
        // that.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

void reportError(std::exception_ptr error, const QString& context)
{
    reportError(describeReportedError(error), context);
}

void reportError(const QString& error, const QString& context)
{
    const ErrorReport report{error, context};
    // A copy, so a sink that replaces itself while reporting stays alive for this call.
    const ErrorReportSink sink = errorReportSink();
    if (sink)
        sink(report);
    else
        logErrorReport(report);
}

ErrorReportSink setErrorReportSink(ErrorReportSink sink)
{
    ErrorReportSink previous = std::move(errorReportSink());
    errorReportSink() = std::move(sink);
    return previous;
}

ScopedErrorReportCapture::ScopedErrorReportCapture()
{
    // The sink holds `this`, so captures must end in reverse order of creation; otherwise a sink
    // pointing to a destroyed capture is put back.
    m_previous = setErrorReportSink([this](const ErrorReport& report) { m_reports.push_back(report); });
}

ScopedErrorReportCapture::~ScopedErrorReportCapture()
{
    setErrorReportSink(std::move(m_previous));
}

} // namespace velk
