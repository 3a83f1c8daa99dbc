#include "core/system/error_reporter.h"

#include <QDebug>

namespace velk {

namespace {

ErrorReportSink& currentSink()
{
    static ErrorReportSink sink;
    return sink;
}

void logReport(const ErrorReport& report)
{
    qWarning().noquote() << QStringLiteral("Caught error %1: %2").arg(report.context, report.error);
}

QString describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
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
    reportError(describe(error), context);
}

void reportError(const QString& error, const QString& context)
{
    const ErrorReport report{error, context};
    // A copy, so a sink that replaces itself while reporting stays alive for this call.
    const ErrorReportSink sink = currentSink();
    if (sink)
        sink(report);
    else
        logReport(report);
}

ErrorReportSink setErrorReportSink(ErrorReportSink sink)
{
    ErrorReportSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

ScopedErrorReportCapture::ScopedErrorReportCapture()
{
    m_previous = setErrorReportSink([this](const ErrorReport& report) { m_reports.push_back(report); });
}

ScopedErrorReportCapture::~ScopedErrorReportCapture() { setErrorReportSink(std::move(m_previous)); }

} // namespace velk
