#include "features/assistant/presentation/model_sheet.h"

#include "core/design/app_icons.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/elided_label.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QHBoxLayout>
#include <QPointer>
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
} // namespace model_sheet_style

AssistantModelSheet::AssistantModelSheet(std::function<QWidget*()> host) : m_host(std::move(host)) {}

QWidget* AssistantModelSheet::content(const QList<ModelChoice>& choices, std::function<void(const QString& id)> onPick)
{
    using namespace model_sheet_style;
    const AppTheme& theme = ThemeContext::instance().theme();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("modelSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, 0, kPadding, kPadding);
    column->setSpacing(4);
    auto* heading = new AppHeading(l10n().chatChooseModel(), 2, 1, content);
    column->addWidget(heading);
    for (const ModelChoice& choice : choices) {
        auto* row = new QPushButton(content);
        row->setObjectName(QStringLiteral("modelRow"));
        row->setFlat(true);
        row->setMinimumHeight(kRowHeight);
        row->setEnabled(choice.enabled);
        row->setCheckable(true);
        row->setChecked(choice.selected);
        row->setAccessibleName(choice.model.name);
        if (choice.selected) {
            QColor fill = theme.scheme.secondaryContainer;
            row->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: %2px; border: 2px solid transparent; }"
                                              "QPushButton:focus { border-color: %3; }")
                                   .arg(fill.name(QColor::HexArgb))
                                   .arg(kRowRadius)
                                   .arg(theme.scheme.onSurface.name(QColor::HexArgb)));
        }
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kPadding, 0, kPadding, 0);
        auto* name = new ElidedLabel(choice.model.name, row);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setTextStyle(theme.text.bodyLarge.withColor(choice.enabled ? theme.scheme.onSurface
                                                                          : theme.scheme.outline));
        line->addWidget(name, 1);
        auto* check = new IconView(AppIcon::check, kCheck, row);
        check->setObjectName(QStringLiteral("modelCheck"));
        check->setColor(theme.scheme.primary);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        check->setVisible(choice.selected);
        line->addWidget(check);
        QObject::connect(row, &QPushButton::clicked, row, [onPick, id = choice.model.id] { onPick(id); });
        column->addWidget(row);
    }
    column->addStretch(1);
    return content;
}

QCoro::Task<std::optional<QString>> AssistantModelSheet::choose(QList<ModelChoice> choices)
{
    QWidget* host = m_host ? m_host() : nullptr;
    if (!host)
        co_return std::nullopt;
    auto picked = std::make_shared<std::optional<QString>>();
    auto sheetHolder = std::make_shared<QPointer<BottomSheet>>();
    QWidget* body = content(choices, [picked, sheetHolder](const QString& id) {
        if (!*sheetHolder)
            return;
        *picked = id;
        (*sheetHolder)->close();
    });
    // The sheet says once that it closed; the future carries that to this coroutine.
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    QFuture<void> whenClosed = closed->future();
    BottomSheet* sheet = BottomSheet::open(host, body, [closed] { closed->finish(); });
    *sheetHolder = sheet;
    sheet->setHeightShare(kHeightShare);
    co_await whenClosed;
    co_return *picked;
}

} // namespace velk
