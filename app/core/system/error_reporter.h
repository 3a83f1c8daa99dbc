#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <vector>

namespace velk {

// A failure that was caught where no caller can take it (a screen element's callback, for
// example): what was thrown and where it happened.
struct ErrorReport {
    QString error;   // the exception's text
    QString context; // where it was caught, e.g. "in DropTarget drop callback"
};

using ErrorReportSink = std::function<void(const ErrorReport&)>;

// Reports the exception with its context to the current sink. The default sink logs a warning.
void reportError(std::exception_ptr error, const QString& context);
void reportError(const QString& error, const QString& context);

// Replaces the sink (an empty one restores the default) and gives back the one it replaced.
ErrorReportSink setErrorReportSink(ErrorReportSink sink);

// Collects reports while it lives, for tests; restores the previous sink when it goes.
class ScopedErrorReportCapture {
public:
    ScopedErrorReportCapture();
    ~ScopedErrorReportCapture();
    ScopedErrorReportCapture(const ScopedErrorReportCapture&) = delete;
    ScopedErrorReportCapture& operator=(const ScopedErrorReportCapture&) = delete;

    const std::vector<ErrorReport>& reports() const { return m_reports; }

private:
    std::vector<ErrorReport> m_reports;
    ErrorReportSink m_previous;
};

} // namespace velk
