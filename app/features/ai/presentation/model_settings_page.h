#pragma once

#include "core/design/app_icons.h"
#include "features/ai/domain/model_settings.h"
#include "features/ai/presentation/ai_full_page.h"
#include "features/ai/presentation/model_page_services.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace velk {

class UserCenterEntry;

// One row of a model list card: an optional leading icon, a title (with an optional subtitle) and
// either a chevron or a trailing widget (the row's menu button).
class ModelListRow : public QAbstractButton {
    Q_OBJECT
public:
    ModelListRow(std::optional<AppIcon> icon, QWidget* parent = nullptr);

    void setTitle(const QString& title, bool heading);
    void setSubtitle(const QString& subtitle);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // Takes the place of the chevron.
    void setTrailing(QWidget* widget);
    QWidget* trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void placeTrailing();

    std::optional<AppIcon> m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_heading = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
    QWidget* m_trailing = nullptr;
};

// The model services the user configured, in three cards by kind: add, edit, make default and
// delete them, and reach the usage records. Reads and writes the settings through the store and
// keeps nothing beyond what it last loaded or saved.
class ModelSettingsPage : public AiFullPage {
    Q_OBJECT
public:
    enum class ModelAction { edit, makeDefault, remove };

    explicit ModelSettingsPage(ModelPageServices services, QWidget* parent = nullptr);

    const std::optional<ModelSettings>& settings() const { return m_settings; }
    bool loadFailed() const { return m_loadFailed; }
    bool saving() const { return m_saving; }

    // Pushes the editor to add (no model) or edit a model of the kind.
    void openEditor(ModelKind kind, const std::optional<CustomModel>& model);
    // Runs an action of a model's menu; nothing while the settings are not loaded.
    void handleAction(ModelAction action, const CustomModel& model);
    void reload();

    // What the page shows, for tests.
    UserCenterEntry* usageEntry() const { return m_usageEntry; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* failureLabel() const { return m_failure; }
    QLabel* descriptionLabel() const { return m_description; }
    QPushButton* retryButton() const { return m_retry; }
    // The header rows of the three sections, once loaded.
    QList<ModelListRow*> sectionHeaders() const { return m_headers; }
    // The model rows, in the order shown.
    QList<ModelListRow*> modelRows() const { return m_rows; }
    ModelListRow* rowFor(const QString& id) const;
    // The menu button of a model's row and the actions its menu offers.
    QToolButton* menuButtonFor(const QString& id) const;
    QList<ModelAction> actionsFor(const QString& id) const;

signals:
    // The shown state changed (loaded, failed, saving started or ended).
    void refreshed();

protected:
    void changeEvent(QEvent* event) override;

private:
    static QCoro::Task<> load(QPointer<ModelSettingsPage> self);
    static QCoro::Task<bool> save(QPointer<ModelSettingsPage> self, ModelSettings settings);
    static QCoro::Task<bool> saveEdited(QPointer<ModelSettingsPage> self, CustomModel model);
    static QCoro::Task<> runAction(QPointer<ModelSettingsPage> self, ModelAction action, CustomModel model);
    void refresh();
    void rebuildSections();
    void retranslate();

    ModelPageServices m_services;
    std::optional<ModelSettings> m_settings;
    bool m_loadFailed = false;
    bool m_saving = false;

    QLabel* m_description = nullptr;
    UserCenterEntry* m_usageEntry = nullptr;
    QWidget* m_failureRow = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_retry = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QList<ModelListRow*> m_headers;
    QList<ModelListRow*> m_rows;
};

// A text button labelled with the model settings title that opens the settings page and, when
// the page closes and the link is still there, calls onReturned.
class ModelSettingsLink : public QPushButton {
    Q_OBJECT
public:
    ModelSettingsLink(ModelPageServices services, std::function<void()> onReturned = {},
                      QWidget* parent = nullptr);
    // For screens handed the home page's settings page factory rather than the stores.
    ModelSettingsLink(std::function<QWidget*()> settingsPage, std::function<void()> onReturned = {},
                      QWidget* parent = nullptr);

private:
    void openSettings();

    std::function<QWidget*()> m_settingsPage;
    std::function<void()> m_onReturned;
};

} // namespace velk
