/*
 * Builds a scrolling list of model rows and offers it in a bottom sheet as a choice that can be
 * awaited. choose() hands the widget from content() to the sheet and suspends; a row tap stores
 * its id in a shared optional and closes the sheet, while Cancel just closes it. The close
 * callback finishes a promise, which resumes the coroutine, so an optional left empty means that
 * nothing was chosen. Colours are set apart from the layout, in a theme callback that works on the
 * rows kept for it.
 */
#include "features/assistant/presentation/model_sheet.h"

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_style_sheet.h"
#include "core/design/color_mix.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/safe_text.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHBoxLayout>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace velk {

namespace model_sheet_style {
constexpr int kPadding = 16;
constexpr int kRowHeight = 56;
constexpr int kCheck = 24;
constexpr int kRowRadius = 12;
constexpr int kRowGap = 4;
constexpr int kFocusRing = 2;
constexpr double kHoverLayer = 0.08;
} // namespace model_sheet_style

namespace {

// The rows' looks in the theme in force: a state layer on hover, the selected row in the
// primary container with its own ink, a ring for the keyboard.
QString modelRowStyle(const AppTheme& theme)
{
    using namespace model_sheet_style;
    const ColorScheme& s = theme.scheme;
    // The border keeps its 2 pixels at rest and is merely transparent, so the focus ring appears
    // without shifting the row's contents. The disabled rule stands last because it is as specific
    // as the checked one: a selected but disabled row thus loses its fill.
    return QStringLiteral("QPushButton#modelRow { background: transparent; border: %1px solid transparent; "
                          "border-radius: %2px; padding: 0px; }"
                          "QPushButton#modelRow:hover { background: %3; }"
                          "QPushButton#modelRow:checked { background: %4; }"
                          "QPushButton#modelRow:focus { border-color: %5; }"
                          "QPushButton#modelRow[mouseFocus=\"true\"]:focus { border-color: transparent; }"
                          "QPushButton#modelRow:disabled { background: transparent; }")
        .arg(kFocusRing)
        .arg(kRowRadius)
        .arg(cssColor(withOpacity(s.onSurface, kHoverLayer)), cssColor(s.primaryContainer),
             cssColor(s.onSurface));
}

} // namespace

AssistantModelSheet::AssistantModelSheet(std::function<QWidget*()> host) : m_host(std::move(host)) {}

QColor AssistantModelSheet::rowTextColor(const ModelChoice& choice, const AppTheme& theme)
{
    // Disabled is tested before selected, since a disabled row has no fill for the selected ink to
    // stand on.
    if (!choice.enabled)
        return theme.scheme.outline;
    return choice.selected ? theme.scheme.onPrimaryContainer : theme.scheme.onSurface;
}

// The returned widget has no parent, so the caller must place or delete it. onPick is called
// unchecked and must be set; onCancel may be empty.
QWidget* AssistantModelSheet::content(const QList<ModelChoice>& choices,
                                      std::function<void(const QString& id)> onPick,
                                      std::function<void()> onCancel)
{
    using namespace model_sheet_style;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("modelSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, 0, kPadding, 0);
    column->setSpacing(kRowGap);
    auto* heading = new AppHeading(l10n().chatChooseModel(), 2, 1, content);
    heading->setPlacedByWindow(true);
    column->addWidget(heading);

    // The rows scroll under the heading; Cancel stays in view below them.
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kRowGap);
    struct Row {
        ElidedLabel* name;
        IconView* check;
        ModelChoice choice;
    };
    // The theme callback keeps this list after the function returns, so it is shared, and each row
    // carries a copy of its choice for working out its colours again.
    auto shown = std::make_shared<QList<Row>>();
    for (const ModelChoice& choice : choices) {
        auto* row = new QPushButton(list);
        row->setObjectName(QStringLiteral("modelRow"));
        row->setMinimumHeight(kRowHeight);
        row->setEnabled(choice.enabled);
        row->setCheckable(true);
        row->setChecked(choice.selected);
        row->setAccessibleName(choice.model.name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kPadding, 0, kPadding, 0);
        auto* name = new ElidedLabel(choice.model.name, row);
        name->setObjectName(QStringLiteral("modelName"));
        name->setPlacedByWindow(true);
        name->setMaxLines(1);
        // The label lies over the button, so it lets the mouse through; hover and clicks then
        // reach the row.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(name, 1, Qt::AlignVCenter);
        auto* check = new IconView(AppIcon::check, kCheck, row);
        check->setObjectName(QStringLiteral("modelCheck"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setVisible(choice.selected);
        line->addWidget(check, 0, Qt::AlignVCenter);
        // A tap picks the row; it never toggles it off.
        QObject::connect(row, &QPushButton::clicked, row, [row, onPick, id = choice.model.id] {
            // A checkable button has already flipped when clicked arrives, so a tap on the
            // selected row has just unchecked it.
            row->setChecked(true);
            onPick(id);
        });
        rows->addWidget(row);
        shown->append({name, check, choice});
    }
    // Takes the spare height, so a short list stays at the top.
    rows->addStretch(1);
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("modelSheetRows"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the list's background filling on, so this has to come after
    // it.
    list->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    auto* cancel = new QPushButton(escapeMnemonic(toolkitTexts::cancel()), content);
    cancel->setObjectName(QStringLiteral("modelSheetCancel"));
    AppButtonStyles::setKind(cancel, ButtonKind::text);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [onCancel] {
        if (onCancel)
            onCancel();
    });
    actions->addWidget(cancel);
    column->addLayout(actions);

    onThemeChanged(content, [content, shown] {
        const AppTheme& theme = ThemeContext::of(content);
        content->setStyleSheet(modelRowStyle(theme));
        for (const Row& row : std::as_const(*shown)) {
            row.name->setTextStyle(theme.text.bodyLarge.withColor(rowTextColor(row.choice, theme)));
            row.check->setColor(row.choice.selected ? theme.scheme.onPrimaryContainer : theme.scheme.primary);
        }
    });
    return content;
}

QCoro::Task<std::optional<QString>> AssistantModelSheet::choose(QList<ModelChoice> choices)
{
    // The host is asked for at each call, and having none gives the same answer as a cancel.
    QWidget* host = m_host ? m_host() : nullptr;
    if (!host)
        co_return std::nullopt;
    auto picked = std::make_shared<std::optional<QString>>();
    // The row callbacks must close a sheet that can only be opened once the rows exist, so this
    // holder starts empty and is filled after open().
    auto sheetHolder = std::make_shared<QPointer<BottomSheet>>();
    QWidget* body = content(
        choices,
        [picked, sheetHolder](const QString& id) {
            // Once the sheet is gone a tap changes nothing. Otherwise the id is stored before
            // close(), because closing leads to the resumption that reads it.
            if (!*sheetHolder)
                return;
            *picked = id;
            (*sheetHolder)->close();
        },
        [sheetHolder] {
            if (*sheetHolder)
                (*sheetHolder)->close();
        });
    // The sheet says once that it closed; the future carries that to this coroutine.
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    // Taken before the sheet opens, so a close is seen even if it comes before the await: a
    // finished future lets the coroutine go on.
    QFuture<void> whenClosed = closed->future();
    BottomSheet* sheet = BottomSheet::open(host, body, [closed] { closed->finish(); });
    *sheetHolder = sheet;
    sheet->setExactHeightShare(kHeightShare);
    co_await whenClosed;
    co_return *picked;
}

} // namespace velk
