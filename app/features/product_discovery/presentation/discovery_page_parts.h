#pragma once

#include "core/design/app_typography.h"
#include "features/ai/presentation/ai_full_page.h"
#include "features/product_discovery/domain/development/development_task.h"
#include "features/product_discovery/domain/product_brief.h"
#include "features/product_discovery/domain/product_finding.h"
#include "features/product_discovery/domain/product_source.h"
#include "l10n/app_localizations.h"

#include <QCoroTask>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QLabel;
class QWidget;

namespace velk {

class Clipboard;
class DialogScrim;
class FileDialogs;
class ProductDiscoveryController;

// What the discovery and development pages run on besides the controller. The home page fills it.
struct DiscoveryPageServices {
    std::shared_ptr<Clipboard> clipboard;
    // None: the toolkit's own dialogs.
    std::shared_ptr<FileDialogs> fileDialogs;
    // Opens an outside address in the browser; a finding's source opens only through it.
    std::function<void(QWidget* context, const QUrl& address)> openWebsite;
    // Opens the nearby devices page with the controller and, from a task page, the task. Empty
    // while that page is not there: "Connect devices" is then not offered.
    std::function<void(QWidget* context, std::optional<DevelopmentTask> task)> openNearbyDevices;
    // The model settings page the error links open; empty leaves the links disabled.
    std::function<QWidget*()> modelSettingsPage;

    FileDialogs& dialogs() const;
};

// The frame of every discovery page: a one-line title over a column at most 720 wide.
using DiscoveryScaffold = AiFullPage;

// "Development estimate · 20,000–65,000 input and output tokens · 45–180 min": the ranges of the
// effort with grouping in the number locale, low and high joined by an en dash; for the screen, so
// in a right-to-left language each range is isolated as one unit that reads low to high.
QString discoveryEstimate(const AppLocalizations& texts, ChangeEffort effort, const QLocale& numbers);
// The same in the UI language's number locale.
QString discoveryEstimate(ChangeEffort effort);

// The text of an approved task, blocks joined by blank lines: the runner's rules, the proposal,
// the target tool's member name (or "New Velk tool"), the acceptance check, the estimate, and
// the title with the address. For other programs: no direction marks in any language.
QString developmentTaskText(const AppLocalizations& texts, const ProductFinding& finding,
                            const QLocale& numbers);

// Puts the text on the clipboard and checks it by reading back. Copied: "Copied to this device's
// clipboard", with a share action when sharing is offered and possible. Not copied: a dialog
// with the text selectable (and share). Nothing is shown once the page is gone or covered.
QCoro::Task<> copyDiscoveryText(QWidget* context, std::shared_ptr<Clipboard> clipboard, QString text,
                                bool offerShare = false);
// Copies the approved task's text, with share offered.
QCoro::Task<> copyDevelopmentTask(QWidget* context, std::shared_ptr<Clipboard> clipboard,
                                  ProductFinding finding);

// The title of a brief: its topic tool's label, or "Explore new apps".
QString briefTitle(const ProductBrief& brief, const AppLocalizations& texts);
// The label a source is shown with (the two Chinese stores by their catalog names).
QString discoverySourceLabel(ProductSource source, const AppLocalizations& texts);
// A date in the UI language's medium form ("Mar 5, 2026"); set into a sentence it goes through
// isolatedUnit.
QString discoveryMediumDate(const QDate& date);
// The brief's day, or the local date it was made when its day text does not read.
QDate briefDate(const ProductBrief& brief, const ProductDiscoveryController& controller);
// The controller's present copy of the brief (same day, topic and moment), if it holds one.
std::optional<ProductBrief> currentBrief(const ProductDiscoveryController& controller,
                                         const ProductBrief& brief);

// Whether the page is still on its navigator's stack, and whether it is the one on top.
bool discoveryPageShown(const QWidget* page);
bool discoveryPageOnTop(const QWidget* page);

// A plain-text label in the style's font; its colour follows the theme (the style's colour read
// as a role: error, primary, supporting or the text colour) once the page calls
// followDiscoveryTheme.
QLabel* discoveryLabel(QWidget* parent, const TextStyle& style, bool selectable = false);
// Re-colours the page's labels from discoveryLabel, and runs `also`, whenever the theme changes.
void followDiscoveryTheme(QWidget* page, std::function<void()> also = {});

// A dialog for the context's window in the app's colours with a title and a scrolling body, as
// wide as its texts ask from `minWidth` to `maxWidth` (and the window). The caller adds the
// actions, then opens it with openDiscoveryDialog.
QDialog* makeDiscoveryDialog(QWidget* context, const QString& objectName, const QString& title, QWidget* body,
                             int minWidth = 280, int maxWidth = 560);
// Opens the dialog on a dimmed layer over its window, centred, and gives `focus` (else its first
// control) the keyboard; Escape or a press beside it cancels. The dialog is deleted once finished
// and the keyboard goes back to the control that opened it.
DialogScrim* openDiscoveryDialog(QDialog* dialog, QWidget* focus);

// Object names tests find the dialogs and their parts by.
namespace discoveryDialogNames {
inline constexpr char copyFailed[] = "discoveryCopyFailedDialog";
inline constexpr char copyFailedText[] = "discoveryCopyFailedText";
inline constexpr char close[] = "discoveryDialogClose";
inline constexpr char share[] = "discoveryDialogShare";
inline constexpr char transfer[] = "discoveryTransferDialog";
inline constexpr char importReport[] = "discoveryImportDialog";
inline constexpr char updateStatus[] = "discoveryStatusDialog";
inline constexpr char approve[] = "discoveryApproveDialog";
inline constexpr char cancel[] = "discoveryDialogCancel";
inline constexpr char accept[] = "discoveryDialogAccept";
} // namespace discoveryDialogNames

} // namespace velk
