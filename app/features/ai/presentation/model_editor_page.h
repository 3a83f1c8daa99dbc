#pragma once

#include "features/ai/data/model_client.h"
#include "features/ai/domain/custom_model.h"
#include "features/ai/presentation/ai_full_page.h"
#include "features/ai/presentation/model_editor_form.h"
#include "features/ai/presentation/model_page_services.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace velk {

class CollapsibleSection;

// The form for one model service of a kind: adding one (no model) or editing one. Turns its fields
// into a model, checks it, and hands it to onSave, closing when that reports it stored. Offers
// service presets, a connection test and the service's model list, which share its status line
// and busy rules. While edited or saving it refuses closes it did not start and asks first.
class ModelEditorPage : public AiFullPage {
    Q_OBJECT
public:
    using SaveOperation = std::function<QCoro::Task<bool>(CustomModel)>;
    struct Status {
        QString text;
        bool error = false;
    };
    // The limit shortcuts, in thousands of tokens (1024 each).
    static constexpr int kInputShortcuts[] = {32, 64, 128, 256};
    static constexpr int kOutputShortcuts[] = {8, 16, 32, 64};
    // From this width (times the text scale) the two limit groups stand side by side.
    static constexpr int kSideBySideWidth = 480;

    ModelEditorPage(ModelKind kind, std::optional<CustomModel> model, SaveOperation onSave,
                    ModelPageServices services, QWidget* parent = nullptr);
    ~ModelEditorPage() override;

    // Back: asks before dropping edits; nothing while saving.
    void goBack() override;

    // The operations behind the buttons.
    void save();
    void leave();
    void check(bool listModels);
    void cancelCheck();
    void applyPreset(const ModelServicePreset& preset);
    void choosePreset();
    // Sets a limit field to a shortcut's count.
    void applyShortcut(bool input, int thousands);

    // State, for tests and the closing guard.
    ModelKind kind() const { return m_kind; }
    const ModelEditorFields& fields() const { return m_fields; }
    CustomModel draft() const { return m_fields.draft(); }
    bool dirty() const { return m_dirty; }
    bool saving() const { return m_saving; }
    bool checking() const { return m_checking; }
    bool busy() const { return m_saving || m_checking; }
    bool leaving() const { return m_leaving; }
    bool keyShown() const { return m_showKey; }
    const std::optional<Status>& status() const { return m_status; }
    const std::optional<QString>& presetModel() const { return m_presetModel; }
    // The message under a field after the last validation; empty when accepted.
    QString fieldError(const QString& field) const;
    bool sideBySideLimits() const;

    QLineEdit* endpointField() const { return m_endpoint; }
    QLineEdit* keyField() const { return m_key; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* timeoutField() const { return m_timeout; }
    QLineEdit* inputLimitField() const { return m_inputLimit; }
    QLineEdit* outputLimitField() const { return m_outputLimit; }
    QPlainTextEdit* parametersField() const { return m_parameters; }
    QToolButton* keyToggle() const { return m_keyToggle; }
    QCheckBox* toolsBox() const { return m_toolsBox; }
    QCheckBox* imagesBox() const { return m_imagesBox; }
    QCheckBox* reasoningBox() const { return m_reasoningBox; }
    QCheckBox* exactPathBox() const { return m_exactPathBox; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* listButton() const { return m_list; }
    QPushButton* testButton() const { return m_test; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* providerPresetsButton() const { return m_providerPresets; }
    QList<QPushButton*> localPresetButtons() const { return m_localPresets; }
    QList<QPushButton*> shortcutButtons() const { return m_shortcuts; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QLabel* resolvedAddress() const { return m_resolvedValue; }
    QLabel* imageTestNote() const { return m_imageNote; }
    QWidget* capabilityRow() const { return m_capabilities; }
    QWidget* limitGroups() const { return m_limits; }
    CollapsibleSection* advancedSection() const { return m_advanced; }
    QProgressBar* progressBar() const { return m_progress; }

signals:
    // The page's state changed (every refresh).
    void refreshed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldRow;

    static QCoro::Task<> runSave(QPointer<ModelEditorPage> self);
    static QCoro::Task<> runLeave(QPointer<ModelEditorPage> self);
    static QCoro::Task<> runCheck(QPointer<ModelEditorPage> self, bool listModels);
    static QCoro::Task<> runChoosePreset(QPointer<ModelEditorPage> self);

    void buildForm();
    // Runs the update, marks the page edited and clears the status line, then refreshes once.
    void changed(const std::function<void()>& update = {});
    void readFields();
    void writeFields();
    bool validateForm();
    void showFieldError(FieldRow* row, std::optional<ModelFieldError> error);
    void setStatus(std::optional<Status> status);
    void refresh();
    void retranslate();
    void restyle();
    void placeLimitGroups();
    void installCloseGuard();
    void closePage();
    ModelClient& client();

    ModelKind m_kind;
    std::optional<CustomModel> m_model;
    SaveOperation m_onSave;
    ModelPageServices m_services;
    std::unique_ptr<ModelClient> m_client;

    ModelEditorFields m_fields;
    bool m_showKey = false;
    bool m_dirty = false;
    bool m_leaving = false;
    bool m_checking = false;
    bool m_saving = false;
    bool m_closing = false;
    bool m_writing = false;
    bool m_guardInstalled = false;
    std::optional<QString> m_presetModel;
    std::optional<Status> m_status;

    QPushButton* m_save = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_localPresetRow = nullptr;
    QList<QPushButton*> m_localPresets;
    QPushButton* m_providerPresets = nullptr;
    std::unique_ptr<FieldRow> m_endpointRow;
    std::unique_ptr<FieldRow> m_keyRow;
    std::unique_ptr<FieldRow> m_nameRow;
    std::unique_ptr<FieldRow> m_timeoutRow;
    std::unique_ptr<FieldRow> m_inputRow;
    std::unique_ptr<FieldRow> m_outputRow;
    std::unique_ptr<FieldRow> m_parametersRow;
    QLineEdit* m_endpoint = nullptr;
    QLineEdit* m_key = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_timeout = nullptr;
    QLineEdit* m_inputLimit = nullptr;
    QLineEdit* m_outputLimit = nullptr;
    QPlainTextEdit* m_parameters = nullptr;
    QToolButton* m_keyToggle = nullptr;
    QWidget* m_resolved = nullptr;
    QLabel* m_resolvedCaption = nullptr;
    QLabel* m_resolvedValue = nullptr;
    QPushButton* m_list = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_imageNote = nullptr;
    CollapsibleSection* m_advanced = nullptr;
    QWidget* m_advancedContent = nullptr;
    QWidget* m_capabilities = nullptr;
    QCheckBox* m_toolsBox = nullptr;
    QCheckBox* m_imagesBox = nullptr;
    QCheckBox* m_reasoningBox = nullptr;
    QCheckBox* m_exactPathBox = nullptr;
    QWidget* m_limits = nullptr;
    QBoxLayout* m_limitsLayout = nullptr;
    QList<QPushButton*> m_shortcuts;
    QLabel* m_inputLabel = nullptr;
    QLabel* m_outputLabel = nullptr;
};

} // namespace velk
