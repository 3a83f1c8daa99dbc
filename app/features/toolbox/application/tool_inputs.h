#pragma once

#include "core/system/observable_value.h"
#include "features/toolbox/application/fuel_draft.h"
#include "features/toolbox/application/json_editing_controller.h"
#include "features/toolbox/application/text_model.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/domain/level/level_measurement.h"
#include "features/toolbox/domain/qr/tool_qr.h"
#include "features/toolbox/domain/tool_operations.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace velk {

class Clipboard;
class PreferencesStore;
class UrlLauncher;

// The result of the last run of the text tool or the random draw on their text.
struct ToolTextOutcome {
    std::optional<QList<int>> counts; // characters, words, lines, when the run was a count
    std::optional<ToolInputError> error;
    std::optional<QString> value;
};

// The result of the last run of the QR tool.
struct ToolQrOutcome {
    std::optional<QrSymbol> code;
    std::optional<ToolInputError> error;
    std::optional<QString> value; // the text that was encoded
};

// A text formatted or trimmed from another: shown only while the editor still holds `source`.
struct ToolDraft {
    QString source;
    QString value;
};

// One text-based tool's editable text with the outcome of its last run on it.
template <typename Outcome> class ToolTextInput {
public:
    explicit ToolTextInput(QObject* owner)
        : m_controller(new TextModel(QString(), owner)),
          m_outcome(new ObservableValue<std::optional<Outcome>>(std::nullopt, owner))
    {
    }

    TextModel* controller() const { return m_controller; }
    ObservableValue<std::optional<Outcome>>* outcome() const { return m_outcome; }
    void dispose()
    {
        delete m_controller;
        delete m_outcome;
        m_controller = nullptr;
        m_outcome = nullptr;
    }

private:
    TextModel* m_controller;
    ObservableValue<std::optional<Outcome>>* m_outcome;
};

// What the user typed into the tools and the drafts made from it, kept outside any one screen
// for the whole run, so a card and the full page of a tool show the same text and nothing is
// lost when a view closes. Nothing here is saved.
class ToolInputs : public QObject {
    Q_OBJECT
public:
    struct Compass {
        TextModel* start = nullptr;
        TextModel* end = nullptr;
    };
    struct Level {
        TextModel* distance = nullptr;
        TextModel* riseX = nullptr;
        TextModel* riseY = nullptr;
        ObservableValue<LevelView>* view = nullptr;
    };
    // Opens a tool as a full page from the widget that asks; completes when that page is closed.
    using OpenTool = std::function<QCoro::Task<>(QWidget* context, DashboardTool tool)>;
    using UseInAssistant = std::function<void(const QString& text)>;
    // Opens an address in the browser (with the copy fall-back when that fails).
    using OpenWebsite = std::function<void(QWidget* context, const QUrl& address)>;

    explicit ToolInputs(QObject* parent = nullptr);
    ~ToolInputs() override;

    TextModel* calculatorExpression() const { return m_calculatorExpression; }
    TextModel* converterValue() const { return m_converterValue; }
    TextModel* note() const { return m_note; }
    // Exactly the text tool and the random draw; none for any other tool.
    ToolTextInput<ToolTextOutcome>* textInput(DashboardTool tool) const;
    JsonEditingController* json() const { return m_json; }
    ObservableValue<std::optional<ToolDraft>>* jsonDraft() const { return m_jsonDraft; }
    ToolTextInput<ToolQrOutcome>* qr() const { return m_qr.get(); }
    const std::optional<ToolDraft>& trimDraft() const { return m_trimDraft; }
    void setTrimDraft(std::optional<ToolDraft> draft) { m_trimDraft = std::move(draft); }
    FuelDraft* fuel() const { return m_fuel; }
    const Compass& compass() const { return m_compass; }
    const Level& level() const { return m_level; }

    // The hand-overs belong to the home page, which sets them when it starts.
    UseInAssistant useInAssistant;
    OpenTool openTool;
    OpenWebsite openWebsite;
    // The system clipboard, handed down by the home page from the root's services.
    std::shared_ptr<Clipboard> clipboard;
    // Opens addresses outside the application (maps); handed down likewise.
    std::shared_ptr<UrlLauncher> urlLauncher;

    // Indented formatting refuses deeper nesting: its indentation grows with the square of the
    // depth, so a few kilobytes of brackets would make gigabytes of text.
    static constexpr int maxFormatDepth = 64;

    // How a request to format the JSON text ended.
    struct JsonFormatAnswer {
        enum class Kind {
            formatted,    // `jsonDraft` holds the new formatting
            tooDeep,      // indented formatting refused; `offset` is the first bracket too deep
            notFormatted, // not valid JSON, or the text changed or another request came meanwhile
        };
        Kind kind = Kind::notFormatted;
        qsizetype offset = -1;
    };

    // Formats the JSON editor's text into `jsonDraft` off the UI thread when it holds valid JSON;
    // any other answer than `formatted` leaves the previous draft alone. The result is dropped
    // when the text changed or a later request was made while it ran. A caller that gets
    // `formatted` records a use of the JSON tool.
    QCoro::Task<JsonFormatAnswer> formatJsonDraft(bool compact);

    // Where the fuel tool keeps the units set by hand; given once by the home page.
    void setPreferences(std::shared_ptr<PreferencesStore> preferences);

    bool disposed() const { return m_disposed; }
    void dispose();

private:
    TextModel* m_calculatorExpression;
    TextModel* m_converterValue;
    TextModel* m_note;
    std::unique_ptr<ToolTextInput<ToolTextOutcome>> m_text;
    std::unique_ptr<ToolTextInput<ToolTextOutcome>> m_randomDraw;
    JsonEditingController* m_json;
    ObservableValue<std::optional<ToolDraft>>* m_jsonDraft;
    std::unique_ptr<ToolTextInput<ToolQrOutcome>> m_qr;
    std::optional<ToolDraft> m_trimDraft;
    FuelDraft* m_fuel;
    Compass m_compass;
    Level m_level;
    bool m_disposed = false;
    quint64 m_formatRun = 0;
};

} // namespace velk
