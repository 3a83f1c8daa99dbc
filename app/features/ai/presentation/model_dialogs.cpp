#include "features/ai/presentation/model_dialogs.h"

#include "core/design/app_button_styles.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/widgets/await_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/dialog_scrim.h"
#include "core/widgets/safe_text.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

namespace velk {

namespace model_dialogs_style {
constexpr int kPadding = 24;
constexpr int kGap = 16;
constexpr int kActionGap = 8;
constexpr int kMaxChoiceWidth = 560;
// How far a choice stays from the window's edges on a narrow window.
constexpr int kWindowMargin = 16;
constexpr int kPresetWidth = 288;
// The provider lists' room, so the whole dialog is about 416 high.
constexpr int kPresetListHeight = 224;
constexpr int kModelListWidth = 400;
constexpr int kModelListHeight = 320;
// List rows as tall as menu entries, so a name is an easy target.
constexpr int kListRowHeight = 48;
// A row's text keeps this from the list's edges, as menu entries do.
constexpr int kListRowPadding = 12;
} // namespace model_dialogs_style

namespace {

QDialog* makeModelDialog(QWidget* context, const char* name, const QString& title, QVBoxLayout*& column)
{
    using namespace model_dialogs_style;
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    const AppTheme& theme = ThemeContext::of(context);
    fillDialogBackground(dialog, theme);
    column = new QVBoxLayout(dialog);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kGap);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("modelDialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(theme.text.headlineSmall.font());
    placeAtWindowStart(heading);
    column->addWidget(heading);
    return dialog;
}

// A row's text keeps clear of the list's edges; its fill and focus frame still span the row. A
// style sheet's item padding reaches the text only with a drawn item box, and a sheet of the
// list's own would part it from the theme's.
class PaddedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QString text = std::exchange(row.text, QString());
        const QWidget* widget = row.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
        const int padding = model_dialogs_style::kListRowPadding;
        const QRect place = row.rect.adjusted(padding, 0, -padding, 0);
        const QString shown = QFontMetrics(row.font).elidedText(text, Qt::ElideRight, place.width());
        painter->save();
        painter->setFont(row.font);
        style->drawItemText(
            painter, place, int(QStyle::visualAlignment(row.direction, Qt::AlignLeft | Qt::AlignVCenter)),
            row.palette, row.state.testFlag(QStyle::State_Enabled), shown,
            row.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
        painter->restore();
    }
};

// Picking a row (click or keyboard) hands its index over and accepts the dialog.
QListWidget* makeModelDialogList(QDialog* dialog, const QStringList& items, std::function<void(int)> onChosen)
{
    auto* list = new QListWidget(dialog);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new PaddedRowDelegate(list));
    for (const QString& text : items) {
        // Outside text: shown as it is, no markup.
        auto* item = new QListWidgetItem(text, list);
        item->setToolTip(plainToolTip(text));
        item->setSizeHint(QSize(0, model_dialogs_style::kListRowHeight));
    }
    const auto pick = [dialog, list, onChosen](QListWidgetItem* item) {
        if (dialog->result() == QDialog::Accepted)
            return;
        onChosen(list->row(item));
        dialog->accept();
    };
    QObject::connect(list, &QListWidget::itemActivated, dialog, pick);
    QObject::connect(list, &QListWidget::itemClicked, dialog, pick);
    return list;
}

// The dialog's way out besides Escape: leaving without a choice keeps everything as it was.
QPushButton* addCancelRow(QDialog* dialog, QVBoxLayout* column, const char* name)
{
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(escapeMnemonic(toolkitTexts::cancel()), dialog);
    cancel->setObjectName(QString::fromLatin1(name));
    AppButtonStyles::setKind(cancel, ButtonKind::text);
    cancel->setAutoDefault(false);
    actions->addWidget(cancel);
    column->addLayout(actions);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return cancel;
}

} // namespace

QCoro::Task<std::optional<bool>> askModelChoice(QWidget* context, QString title, QString message,
                                                QString rejectLabel, QString acceptLabel)
{
    using namespace model_dialogs_style;
    if (!context)
        co_return std::nullopt;
    QVBoxLayout* column = nullptr;
    QDialog* dialog = makeModelDialog(context, modelDialogNames::choice, title, column);
    if (!message.isEmpty()) {
        auto* text = new QLabel(message, dialog);
        text->setObjectName(QStringLiteral("modelDialogMessage"));
        keepAtWindowStart(text);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setFont(ThemeContext::of(context).text.bodyMedium.font());
        column->addWidget(text);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kActionGap);
    actions->addStretch(1);
    auto* reject = new QPushButton(escapeMnemonic(rejectLabel), dialog);
    reject->setObjectName(QString::fromLatin1(modelDialogNames::choiceReject));
    AppButtonStyles::setKind(reject, ButtonKind::text);
    reject->setAutoDefault(false);
    auto* accept = new QPushButton(escapeMnemonic(acceptLabel), dialog);
    accept->setObjectName(QString::fromLatin1(modelDialogNames::choiceAccept));
    AppButtonStyles::setKind(accept, ButtonKind::filled);
    accept->setAutoDefault(false);
    actions->addWidget(reject);
    actions->addWidget(accept);
    column->addLayout(actions);
    // A question about the page behind it: the page dims, and the question stays centred as the
    // window changes size.
    DialogScrim::cover(context, dialog, {kMaxChoiceWidth, kWindowMargin, /*pressBesideRejects=*/false});
    // Which button ended it; anything else (Escape, the window closing) is a dismissal.
    auto answer = std::make_shared<std::optional<bool>>();
    QObject::connect(reject, &QPushButton::clicked, dialog, [dialog, answer] {
        *answer = false;
        dialog->done(QDialog::Rejected);
    });
    QObject::connect(accept, &QPushButton::clicked, dialog, [dialog, answer] {
        *answer = true;
        dialog->done(QDialog::Accepted);
    });
    dialog->open();
    // On the window's own layer the dialog takes the keyboard only when given it; the answer that
    // changes nothing has it first.
    reject->setFocus(Qt::OtherFocusReason);
    auto waiting = awaitDialog(dialog);
    co_await waiting;
    co_return *answer;
}

QCoro::Task<std::optional<ModelServicePreset>> chooseModelPreset(QWidget* context)
{
    using namespace model_dialogs_style;
    if (!context)
        co_return std::nullopt;
    const AppLocalizations texts = l10n();
    QVBoxLayout* column = nullptr;
    QDialog* dialog =
        makeModelDialog(context, modelDialogNames::presets, texts.modelChooseProvider(), column);
    auto* tabs = new QTabWidget(dialog);
    tabs->setObjectName(QString::fromLatin1(modelDialogNames::presetTabs));
    tabs->setDocumentMode(true);
    column->addWidget(tabs, 1);

    const QList<ModelServicePreset>* groups[] = {&ModelServicePreset::domestic(),
                                                 &ModelServicePreset::international()};
    const QString titles[] = {texts.modelProviderDomestic(), texts.modelProviderInternational()};
    auto chosen = std::make_shared<std::optional<ModelServicePreset>>();
    for (int tab = 0; tab < 2; ++tab) {
        QStringList labels;
        for (const ModelServicePreset& preset : *groups[tab])
            labels.append(preset.label);
        QListWidget* list = makeModelDialogList(dialog, labels, [chosen, group = groups[tab]](int row) {
            if (row >= 0 && row < group->size())
                *chosen = group->at(row);
        });
        list->setObjectName(QStringLiteral("modelPresetList%1").arg(tab));
        list->setMinimumHeight(kPresetListHeight);
        tabs->addTab(list, titles[tab]);
    }
    addCancelRow(dialog, column, modelDialogNames::presetCancel);
    // Over the page, dimmed behind, as the app's other dialogs; a press beside it dismisses it.
    DialogScrim::open(context, dialog, {kPresetWidth, kWindowMargin, /*pressBesideRejects=*/true},
                      tabs->currentWidget());
    auto waiting = awaitDialog(dialog);
    co_await waiting;
    co_return *chosen;
}

QCoro::Task<std::optional<QString>> chooseModelName(QWidget* context, QStringList ids)
{
    using namespace model_dialogs_style;
    if (!context)
        co_return std::nullopt;
    QVBoxLayout* column = nullptr;
    QDialog* dialog = makeModelDialog(context, modelDialogNames::models, l10n().chatChooseModel(), column);
    auto row = std::make_shared<int>(-1);
    QListWidget* list = makeModelDialogList(dialog, ids, [row](int chosen) { *row = chosen; });
    list->setObjectName(QString::fromLatin1(modelDialogNames::modelList));
    // The height only: a narrow window narrows the dialog and the list with it.
    list->setMinimumHeight(kModelListHeight);
    column->addWidget(list, 1);
    addCancelRow(dialog, column, modelDialogNames::modelCancel);
    DialogScrim::open(context, dialog,
                      {kModelListWidth + 2 * kPadding, kWindowMargin, /*pressBesideRejects=*/true}, list);
    auto waiting = awaitDialog(dialog);
    const int code = co_await waiting;
    if (code != QDialog::Accepted || *row < 0 || *row >= ids.size())
        co_return std::nullopt;
    co_return ids.at(*row);
}

} // namespace velk
