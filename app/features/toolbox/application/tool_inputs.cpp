/*
 * Creates the editable texts and drafts of the tools, hands them out by pointer, and formats the
 * JSON text on a worker thread. A formatting request copies the text, runs in the thread pool and,
 * back in the coroutine, stores a draft only if this object, the text and the request number are
 * still the same. The models are children of this object, yet dispose() deletes them early and
 * nulls the pointers, so the code that runs afterwards tests m_disposed or the pointer first.
 */
#include "features/toolbox/application/tool_inputs.h"

#include "features/toolbox/data/fuel_settings_store.h"

#include "core/json/json_scan.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velk {

ToolInputs::ToolInputs(QObject* parent)
    : QObject(parent), m_calculatorExpression(new TextModel(QStringLiteral("128 + 64"), this)),
      m_converterValue(new TextModel(QStringLiteral("5"), this)), m_note(new TextModel(QString(), this)),
      m_text(std::make_unique<ToolTextInput<ToolTextOutcome>>(this)),
      m_randomDraw(std::make_unique<ToolTextInput<ToolTextOutcome>>(this)),
      m_json(new JsonEditingController(this)),
      m_jsonDraft(new ObservableValue<std::optional<ToolDraft>>(std::nullopt, this)),
      m_qr(std::make_unique<ToolTextInput<ToolQrOutcome>>(this)),
      m_fuel(new FuelDraft(this)), m_compass{new TextModel(QString(), this), new TextModel(QString(), this)},
      m_level{new TextModel(QString(), this), new TextModel(QString(), this), new TextModel(QString(), this),
              new ObservableValue<LevelView>(LevelView::xy, this)}
{
}

ToolInputs::~ToolInputs()
{
    dispose();
}

// Callers must handle null for other tools. After dispose() the two wrappers are still returned,
// but the model pointers inside them are null.
ToolTextInput<ToolTextOutcome>* ToolInputs::textInput(DashboardTool tool) const
{
    if (tool == DashboardTool::text)
        return m_text.get();
    if (tool == DashboardTool::randomDraw)
        return m_randomDraw.get();
    return nullptr;
}

namespace {

struct JsonFormatWork {
    std::optional<QString> value; // none when the text could not be formatted
    qsizetype tooDeepAt = -1;
};

// Where the first container opens beyond the depth limit; -1 when none does.
qsizetype firstTooDeepBracket(QStringView text, int limit)
{
    // Counts only containers open at this point, so siblings do not add up: `[[],[]]` peaks at 2.
    // With a limit of 64, the 64th nested bracket passes and the 65th is returned.
    int depth = 0;
    for (const JsonToken& token : scan(text)) {
        switch (token.kind) {
        case JsonToken::Kind::object:
        case JsonToken::Kind::array:
            if (++depth > limit)
                return token.start;
            break;
        case JsonToken::Kind::objectEnd:
        case JsonToken::Kind::arrayEnd:
            --depth;
            break;
        default:
            break;
        }
    }
    return -1;
}

JsonFormatWork formatJsonWork(const QString& source, bool compact)
{
    JsonFormatWork work;
    // Compact output has no indentation to grow with depth, so it skips the limit.
    if (!compact) {
        work.tooDeepAt = firstTooDeepBracket(source, ToolInputs::maxFormatDepth);
        if (work.tooDeepAt >= 0)
            return work;
    }
    try {
        // An exception must not leave the worker: it becomes an empty value with tooDeepAt still
        // -1, which the caller answers as notFormatted.
        work.value = formatJson(source, compact);
    } catch (const std::exception&) {
    }
    return work;
}

} // namespace

QCoro::Task<ToolInputs::JsonFormatAnswer> ToolInputs::formatJsonDraft(bool compact)
{
    using Kind = JsonFormatAnswer::Kind;
    if (m_disposed || !m_json->inspection().valid())
        co_return JsonFormatAnswer{};
    const QString source = m_json->text();
    // Each accepted request takes a new number, which makes earlier ones stale. If run 1 is still
    // working when run 2 starts, run 1 later finds 2 instead of 1 and drops its result.
    const quint64 run = ++m_formatRun;
    QPointer<ToolInputs> self(this);
    QFuture<JsonFormatWork> future =
        QtConcurrent::run([source, compact] { return formatJsonWork(source, compact); });
    const JsonFormatWork work = co_await future;
    // The object may have been destroyed or disposed during the wait, so `self` is tested before
    // any member is read, and m_disposed before m_json, which dispose() sets to null.
    if (!self || self->m_disposed || self->m_formatRun != run || self->m_json->text() != source)
        co_return JsonFormatAnswer{};
    if (work.tooDeepAt >= 0)
        co_return JsonFormatAnswer{Kind::tooDeep, work.tooDeepAt};
    if (!work.value)
        co_return JsonFormatAnswer{};
    self->m_jsonDraft->setValue(ToolDraft{source, *work.value});
    co_return JsonFormatAnswer{Kind::formatted, -1};
}

void ToolInputs::dispose()
{
    if (m_disposed)
        return;
    // Set before the deletes, so that a call arriving again while they run returns at once instead
    // of deleting twice.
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
    // After dispose() there is no fuel draft left, and the preferences are ignored.
    if (m_fuel)
        m_fuel->setStore(std::make_shared<FuelSettingsStore>(std::move(preferences)));
}

} // namespace velk
