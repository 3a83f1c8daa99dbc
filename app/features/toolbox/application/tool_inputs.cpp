#include "features/toolbox/application/tool_inputs.h"

#include "features/toolbox/data/fuel_settings_store.h"

#include "core/json/json_scan.h"

namespace velk {

ToolInputs::ToolInputs(QObject* parent)
    : QObject(parent),
      m_calculatorExpression(new TextModel(QStringLiteral("128 + 64"), this)),
      m_converterValue(new TextModel(QStringLiteral("5"), this)),
      m_note(new TextModel(QString(), this)),
      m_text(std::make_unique<ToolTextInput<ToolTextOutcome>>(this)),
      m_randomDraw(std::make_unique<ToolTextInput<ToolTextOutcome>>(this)),
      m_json(new JsonEditingController(this)),
      m_jsonDraft(new ObservableValue<std::optional<ToolDraft>>(std::nullopt, this)),
      m_qr(std::make_unique<ToolTextInput<ToolQrOutcome>>(this)),
      m_fuel(new FuelDraft(this)),
      m_compass{new TextModel(QString(), this), new TextModel(QString(), this)},
      m_level{new TextModel(QString(), this), new TextModel(QString(), this), new TextModel(QString(), this),
              new ObservableValue<LevelView>(LevelView::xy, this)}
{
}

ToolInputs::~ToolInputs()
{
    dispose();
}

ToolTextInput<ToolTextOutcome>* ToolInputs::textInput(DashboardTool tool) const
{
    if (tool == DashboardTool::text)
        return m_text.get();
    if (tool == DashboardTool::randomDraw)
        return m_randomDraw.get();
    return nullptr;
}

bool ToolInputs::formatJsonDraft(bool compact)
{
    if (m_disposed)
        return false;
    const JsonInspection& inspection = m_json->inspection();
    if (!inspection.valid())
        return false;
    const QString source = m_json->text();
    QString value;
    try {
        value = formatJson(source, compact);
    } catch (const std::exception&) {
        return false;
    }
    m_jsonDraft->setValue(ToolDraft{source, value});
    return true;
}

void ToolInputs::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // In the order the screens were given them; the children go with this object in any case,
    // but a view still bound to one must see it go now, not when the home page is deleted.
    delete m_calculatorExpression;
    delete m_converterValue;
    delete m_note;
    m_text->dispose();
    m_randomDraw->dispose();
    delete m_json;
    delete m_jsonDraft;
    m_qr->dispose();
    m_fuel->dispose();
    delete m_fuel;
    delete m_compass.start;
    delete m_compass.end;
    delete m_level.distance;
    delete m_level.riseX;
    delete m_level.riseY;
    delete m_level.view;
    m_calculatorExpression = m_converterValue = m_note = nullptr;
    m_json = nullptr;
    m_jsonDraft = nullptr;
    m_fuel = nullptr;
    m_compass = {};
    m_level = {};
    useInAssistant = nullptr;
    openTool = nullptr;
}

void ToolInputs::setPreferences(std::shared_ptr<PreferencesStore> preferences)
{
    if (m_fuel)
        m_fuel->setStore(std::make_shared<FuelSettingsStore>(std::move(preferences)));
}

} // namespace velk
