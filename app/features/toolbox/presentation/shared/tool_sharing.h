#pragma once

#include <QCoroTask>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QWidget;

namespace velk {

// Thrown by a share service when the platform refuses or fails to share.
class ShareFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's share sheet. None exists on Linux; a platform build installs its own.
class ToolShareService {
public:
    virtual ~ToolShareService() = default;
    // Shows the sheet and completes when it reports completion; throws ShareFailure on failure.
    virtual QCoro::Task<> share(std::optional<QString> text, std::optional<QRect> anchor,
                                std::optional<QString> attachmentPath) = 0;
};

// The service in use; none unless one was installed (never on Linux).
ToolShareService* toolShareService();
void setToolShareService(std::shared_ptr<ToolShareService> service);

// Whether sharing can be offered: only where a share service exists.
bool supportsToolSharing();

// Opens the share sheet anchored at the context (when laid out). Does nothing without sharing;
// a failed share shows toolShareFailed while the context is still there, never a success.
QCoro::Task<> shareToolContent(QWidget* context, std::optional<QString> text = std::nullopt,
                               std::optional<QString> attachmentPath = std::nullopt);

} // namespace velk
