#include "features/assistant/presentation/composer_view.h"

#include "core/design/app_icons.h"
#include "core/design/directional_icon.h"
#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/localization/qt_translations.h"
#include "core/text/limited_text.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/backdrop_blur.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kept_text_layout.h"
#include "core/widgets/persistent_message_bar.h"
#include "core/widgets/safe_text.h"
#include "core/widgets/text_field_menu.h"
#include "features/assistant/application/assistant_composer_inputs.h"
#include "features/assistant/application/assistant_model_choice.h"
#include "features/assistant/application/assistant_send_flow.h"
#include "features/assistant/application/assistant_workspace_state.h"
#include "features/assistant/presentation/attachment_preview.h"
#include "features/assistant/presentation/composer_heights.h"
#include "features/assistant/presentation/composer_key_filter.h"
#include "features/assistant/presentation/workspace_divider.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace velk {

namespace composer_view_style {
constexpr int kRadius = 24;
constexpr int kHandleWidth = 48;
constexpr int kHandleRow = 24;
constexpr int kStripHeight = 80;
constexpr int kStripPadding = 8;
constexpr int kStripGap = 8;
constexpr int kFieldPaddingHorizontal = 12;
constexpr int kFieldPaddingVertical = 8;
constexpr int kToolbarHeight = 48;
constexpr int kToolbarPadding = 4;
constexpr int kButton = 40;
constexpr int kIcon = 24;
constexpr int kModelIcon = 20;
constexpr double kMenuHeightShare = 0.65;
constexpr int kMenuMinHeight = 48;
constexpr int kMenuMaxHeight = 416;
constexpr int kMenuItemPadding = 12;
// The gradient's opacity at the top and the bottom, light and dark.
constexpr double kTopAlpha = 0.82;
constexpr double kBottomAlpha = 0.69;
constexpr double kTopAlphaDark = 0.85;
constexpr double kBottomAlphaDark = 0.73;
constexpr int kShadowSteps = 4;
// The blur of what lies behind, in logical pixels, both ways.
constexpr double kBackdropBlur = 14;
} // namespace composer_view_style

namespace {

enum MenuEntry { pickFiles, paste, pasteImage, addMessage, planTool, webSearch, searchDirectory, entryCount };

QString attachmentKey(const AssistantAttachment& attachment)
{
    // Attachments are copied by value but share their bytes, so the data's address tells one
    // pending attachment from another of the same name.
    const quintptr bytes = attachment.bytes ? quintptr(attachment.bytes->constData()) : 0;
    const qsizetype text = attachment.text ? attachment.text->size() : -1;
    return attachment.name + QLatin1Char('\n') + QString::number(bytes) + QLatin1Char('\n') +
           QString::number(text);
}

} // namespace

ComposerField::ComposerField(QWidget* parent) : FoldedPlainTextEdit(parent)
{
    keepShapedParagraphs(this);
    setPasteLimit(AssistantComposerInputs::kDraftRoom);
    m_caretWidth = cursorWidth();
    connect(this, &QPlainTextEdit::textChanged, this, &ComposerField::placeCaret);
    // The blink repaints where Qt's own caret would be; the drawn one is repainted with it.
    connect(this, &QPlainTextEdit::updateRequest, this, [this] {
        if (drawsStartCaret())
            viewport()->update(caretRect().adjusted(-1, 0, 1, 0));
    });
}

bool ComposerField::drawsStartCaret() const
{
    return layoutDirection() == Qt::RightToLeft && document()->isEmpty();
}

void ComposerField::placeCaret()
{
    const int width = drawsStartCaret() ? 0 : m_caretWidth;
    if (cursorWidth() != width)
        setCursorWidth(width);
}

QRect ComposerField::caretRect() const
{
    if (!drawsStartCaret())
        return cursorRect();
    const QRect own = cursorRect();
    const int margin = int(document()->documentMargin());
    const int right = viewport()->width() - margin;
    return QRect(right - m_caretWidth, own.top(), m_caretWidth, own.height());
}

void ComposerField::paintEvent(QPaintEvent* event)
{
    FoldedPlainTextEdit::paintEvent(event);
    // The context's caret position is none while the blink hides it and while the field is not focused.
    if (!drawsStartCaret() || isReadOnly() || getPaintContext().cursorPosition < 0)
        return;
    QPainter painter(viewport());
    painter.fillRect(caretRect(), palette().color(QPalette::Text));
}

void ComposerField::changeEvent(QEvent* event)
{
    FoldedPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeCaret();
}

namespace {

// The first picture type `source` offers that the field takes, by its formats alone.
std::optional<QString> imageType(const QMimeData* source)
{
    static const QLatin1String types[] = {QLatin1String("image/png"), QLatin1String("image/jpeg"),
                                          QLatin1String("image/jpg"), QLatin1String("image/webp")};
    for (const QLatin1String type : types) {
        if (source->hasFormat(type))
            return QString(type);
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> ComposerField::insertedImage(const QMimeData* source)
{
    if (!source || pastedText(source))
        return std::nullopt;
    if (const std::optional<QString> type = imageType(source))
        return source->data(*type);
    return std::nullopt;
}

bool ComposerField::takesImages() const
{
    return m_imageHandler && !isReadOnly();
}

bool ComposerField::canInsertFromMimeData(const QMimeData* source) const
{
    // Asked on every move of a drag: by the formats, never the picture's bytes.
    if (takesImages() && source && !offersText(source) && imageType(source))
        return true;
    return FoldedPlainTextEdit::canInsertFromMimeData(source);
}

bool ComposerField::pastesOffThread() const
{
    if (!takesImages())
        return true;
    // An image goes in as an attachment through Qt's own paste; asking which kinds the clipboard
    // offers is quick, only reading a large text is not.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || data->hasText())
        return true;
    const QStringList formats = data->formats();
    return std::none_of(formats.begin(), formats.end(),
                        [](const QString& format) { return format.startsWith(QLatin1String("image/")); });
}

void ComposerField::insertFromMimeData(const QMimeData* source)
{
    if (takesImages()) {
        if (std::optional<QByteArray> image = insertedImage(source)) {
            m_imageHandler(std::move(*image));
            return;
        }
    }
    FoldedPlainTextEdit::insertFromMimeData(source);
}

void ComposerField::contextMenuEvent(QContextMenuEvent* event)
{
    openTextFieldMenu(this, event->globalPos(),
                      m_menuPaste ? m_menuPaste : Paste([this] { pasteFromClipboard(); }));
    event->accept();
}

AssistantComposer::AssistantComposer(AssistantWorkspaceState* state, Actions actions, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions))
{
    using namespace composer_view_style;
    setObjectName(QStringLiteral("assistant-composer-content"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_backdrop = new BackdropBlur(this, kBackdropBlur);
    m_backdrop->setEnabled(!PlatformAppearance::instance().highContrast());
    // A link that failed to open says so above the composer, not over its buttons.
    PersistentMessageBar::keepClearOf(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_handle = new WorkspaceDivider(
        Qt::Vertical, [] { return l10n().resizeChatInput(); },
        [this](double d) {
            if (m_actions.resize)
                m_actions.resize(d);
        },
        true, this);
    m_handle->setFixedSize(kHandleWidth, kHandleRow);
    column->addWidget(m_handle, 0, Qt::AlignHCenter);

    m_strip = new QScrollArea(this);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_strip->setFixedHeight(kStripHeight);
    m_strip->viewport()->setAutoFillBackground(false);
    m_stripContent = new QWidget(m_strip);
    m_stripContent->setAutoFillBackground(false);
    m_stripRow = new QHBoxLayout(m_stripContent);
    m_stripRow->setContentsMargins(kStripPadding, kStripPadding, kStripPadding, kStripPadding);
    m_stripRow->setSpacing(kStripGap);
    m_stripRow->addStretch(1);
    m_strip->setWidget(m_stripContent);
    m_strip->hide();
    column->addWidget(m_strip);

    m_field = new ComposerField(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == m_field || now == m_field)
            update();
    });
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    m_field->setContentsMargins(kFieldPaddingHorizontal, kFieldPaddingVertical, kFieldPaddingHorizontal,
                                kFieldPaddingVertical);
    m_field->setMenuPaste([this] {
        if (m_state && !awaiting())
            m_state->inputs().pasteDraft();
    });
    m_field->setImageHandler([this](QByteArray bytes) {
        if (m_state)
            m_state->inputs().insertKeyboardImage(std::move(bytes));
    });
    column->addWidget(m_field, 1);
    new ComposerKeyFilter(m_field, state);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(kToolbarPadding, 0, kToolbarPadding, 0);
    toolbar->setSpacing(4);
    // The toolbar's buttons take no focus by click, so pressing them leaves the field focused.
    m_attach = new QToolButton(this);
    m_attach->setAutoRaise(true);
    m_attach->setFocusPolicy(Qt::TabFocus);
    m_attach->setFixedSize(kButton, kButton);
    m_attach->setIconSize(QSize(kIcon, kIcon));
    connect(m_attach, &QToolButton::clicked, this, [this] { toggleDraftMenu(); });
    toolbar->addWidget(m_attach);

    m_model = new QPushButton(this);
    m_model->setFlat(true);
    m_model->setFocusPolicy(Qt::TabFocus);
    m_model->setMinimumHeight(kButton);
    auto* modelRow = new QHBoxLayout(m_model);
    modelRow->setContentsMargins(8, 0, 8, 0);
    modelRow->setSpacing(2);
    m_modelText = new ElidedLabel(m_model);
    m_modelText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centred on the row: the label draws its line at its top, and the button is taller than a line.
    modelRow->addWidget(m_modelText, 0, Qt::AlignVCenter);
    auto* drop = new IconView(AppIcon::dropDown, kModelIcon, m_model);
    drop->setAttribute(Qt::WA_TransparentForMouseEvents);
    modelRow->addWidget(drop, 0, Qt::AlignVCenter);
    modelRow->addStretch(1);
    m_model->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_model, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->models().chooseModel();
    });
    toolbar->addWidget(m_model, 1);

    m_send = new QToolButton(this);
    m_send->setObjectName(QStringLiteral("composerSend"));
    m_send->setFocusPolicy(Qt::TabFocus);
    m_send->setFixedSize(kButton, kButton);
    m_send->setIconSize(QSize(kIcon, kIcon));
    connect(m_send, &QToolButton::clicked, this, [this] {
        if (!m_state)
            return;
        if (m_state->activeClient())
            m_state->sendFlow().cancelMessage();
        else
            m_state->sendFlow().sendMessage();
    });
    toolbar->addWidget(m_send);
    auto* toolbarBox = new QWidget(this);
    toolbarBox->setFixedHeight(kToolbarHeight);
    toolbarBox->setLayout(toolbar);
    column->addWidget(toolbarBox);

    // The field and the draft: the field owns its text and cursor, the model mirrors them.
    DraftModel* draft = state->draft();
    m_field->fitWrap(draft->text());
    m_field->setText(draft->text());
    connect(m_field, &ComposerField::cut, this, [this] {
        if (m_state)
            m_state->inputs().draftCut();
    });
    connect(m_field, &ComposerField::pasteFailed, this, [this] {
        if (m_state)
            m_state->inputs().pasteUnreadable();
    });
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_applyingDraft || !m_state)
            return;
        QString text = m_field->text();
        m_applyingDraft = true;
        // Typing and input methods go in before they can be looked at: what passed the room is
        // taken out again. No more units than the room means no more characters either.
        if (text.size() > AssistantComposerInputs::kDraftRoom) {
            const LimitedEdit edit =
                limitEdit(m_state->draft()->text(), text, AssistantComposerInputs::kDraftRoom);
            if (edit.limited) {
                // What did not fit follows what was kept of the insertion: taking it out in place
                // keeps the rest of the document and its layout.
                QTextCursor cursor = m_field->textCursor();
                cursor.setPosition(m_field->documentPosition(edit.cursor));
                cursor.setPosition(m_field->documentPosition(edit.cursor + text.size() - edit.text.size()),
                                   QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
                m_field->setTextCursor(cursor);
                text = edit.text;
                m_state->inputs().draftCut();
            }
        }
        m_field->fitWrap(text);
        m_state->draft()->setText(text, m_field->textAnchor(), m_field->textPosition());
        m_applyingDraft = false;
    });
    const auto followSelection = [this] {
        if (m_applyingDraft || !m_state)
            return;
        m_applyingDraft = true;
        m_state->draft()->setSelection(m_field->textAnchor(), m_field->textPosition());
        m_applyingDraft = false;
    };
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, followSelection);
    // Select All (Ctrl+A, the menu's) selects without telling of a cursor move: without this the
    // workspace's paste went in at the old caret instead of over the selection.
    connect(m_field, &QPlainTextEdit::selectionChanged, this, followSelection);
    connect(draft, &DraftModel::changed, this, [this] {
        if (!m_state)
            return;
        if (!m_applyingDraft) {
            DraftModel* model = m_state->draft();
            m_applyingDraft = true;
            if (model->text().isEmpty() && !m_field->document()->isEmpty()) {
                // Emptied by a send: removing the text keeps the document and its layout, which
                // setPlainText would make anew in the send's own turn.
                QTextCursor all(m_field->document());
                all.select(QTextCursor::Document);
                all.removeSelectedText();
                m_field->document()->clearUndoRedoStacks();
            } else if (m_field->text() != model->text()) {
                m_field->fitWrap(model->text());
                m_field->editWithScrollBar(model->text().size(),
                                           [this, model] { m_field->setText(model->text()); });
            }
            m_field->setTextSelection(model->selectionStart(), model->selectionEnd());
            m_applyingDraft = false;
        }
        refreshToolbar();
    });
    connect(state, &AssistantWorkspaceState::changed, this, [this] { refresh(); });
    connect(state, &AssistantWorkspaceState::composerFocusRequested, this, [this] { m_field->setFocus(); });
    connect(state, &AssistantWorkspaceState::composerFocusReleased, this, [this] {
        // A send leaves the keyboard in the field (read-only while the request runs), so the next
        // Tab goes on from the composer rather than from the top of the window; a draft given
        // back puts the caret at its end, if the field still has the keyboard.
        m_refocusOnReturn = window()->focusWidget() == m_field;
    });
    connect(state, &AssistantWorkspaceState::draftReturned, this, [this] { refocusReturnedDraft(); });
    connect(&PlatformAppearance::instance(), &PlatformAppearance::changed, this, [this] {
        m_backdrop->setEnabled(!PlatformAppearance::instance().highContrast());
        update();
    });
    onThemeChanged(this, [this] { restyle(); });
    bindRetranslate(this, [this] { retranslate(); });
    onLayoutDirectionChanged(m_send, [this] { refreshToolbar(); });
    refresh();
}

AssistantComposer::~AssistantComposer()
{
    // Deleting the children below moves the keyboard; the watcher must not see a half-gone composer.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void AssistantComposer::refocusReturnedDraft()
{
    if (!std::exchange(m_refocusOnReturn, false))
        return;
    // Not when the user has put the focus elsewhere while the request ran.
    const QWidget* focused = window()->focusWidget();
    if (focused && focused != m_field)
        return;
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->moveCursor(QTextCursor::End);
}

bool AssistantComposer::awaiting() const
{
    return m_state && m_state->currentChat() == m_state->sendingChat();
}

bool AssistantComposer::hasText() const
{
    return m_state && !m_state->draft()->text().trimmed().isEmpty();
}

int AssistantComposer::minimumInputHeight() const
{
    const bool attachments = m_state && !m_state->currentChat()->attachments.isEmpty();
    return composerHeights::minimumInputHeight(ThemeContext::of(this).text, attachments);
}

void AssistantComposer::setBackdropSource(QWidget* source)
{
    m_backdrop->setSource(source);
}

bool AssistantComposer::stripShown() const
{
    return !m_strip->isHidden();
}

QString AssistantComposer::modelLabel() const
{
    return m_modelText->text();
}

void AssistantComposer::refresh()
{
    if (!m_state)
        return;
    m_field->setReadOnly(awaiting());
    refreshStrip();
    refreshToolbar();
}

void AssistantComposer::refreshStrip()
{
    const QList<AssistantAttachment>& attachments = m_state->currentChat()->attachments;
    const bool removable = !awaiting() && !m_state->inputs().preparingAttachments();
    QStringList keys;
    for (const AssistantAttachment& attachment : attachments)
        keys.append(attachmentKey(attachment));
    m_strip->setVisible(!attachments.isEmpty());
    if (keys == m_stripShown && removable == m_stripRemovable)
        return;
    for (AttachmentPreview* preview : std::as_const(m_previews)) {
        m_stripRow->removeWidget(preview);
        preview->hide();
        preview->deleteLater();
    }
    m_previews.clear();
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        std::function<void()> remove;
        if (removable) {
            remove = [this, i] {
                if (m_state)
                    m_state->inputs().removeAttachment(i);
            };
        }
        auto* preview = new AttachmentPreview(attachments.at(i), remove, m_stripContent);
        m_stripRow->insertWidget(int(i), preview, 0, Qt::AlignVCenter);
        m_previews.append(preview);
    }
    m_stripShown = keys;
    m_stripRemovable = removable;
}

void AssistantComposer::refreshToolbar()
{
    if (!m_state)
        return;
    const AppLocalizations texts = l10n();
    const bool waiting = awaiting();
    const bool preparing = m_state->inputs().preparingAttachments();
    const AppTheme& theme = ThemeContext::of(this);

    m_attach->setEnabled(!waiting && !preparing);
    m_model->setEnabled(!waiting);
    const std::optional<CustomModel> model =
        AssistantModelChoice::selectedModel(*m_state->currentChat(), m_state->models().modelSettings());
    m_modelText->setText(model ? model->name : texts.chatChooseModel());

    const bool inFlight = m_state->activeClient() != nullptr;
    const QString sendText = inFlight ? texts.chatCancelModel() : texts.chatSend();
    m_send->setToolTip(plainToolTip(sendText));
    m_send->setAccessibleName(sendText);
    // The send arrow points the way the text reads.
    m_send->setIcon(inFlight
                        ? AppIcons::icon(AppIcon::chatStop, theme.scheme.onPrimary, theme.scheme.onSurface)
                        : directionalIcon(AppIcon::send, m_send->layoutDirection(), theme.scheme.onPrimary,
                                          theme.scheme.onSurface));
    m_send->setEnabled(inFlight ||
                       (!preparing && (hasText() || !m_state->currentChat()->attachments.isEmpty())));
    refreshMenu();
}

QList<QAction*> AssistantComposer::draftActions()
{
    if (m_menuActions.isEmpty()) {
        const AppIcon icons[entryCount] = {
            AppIcon::chatAttach, AppIcon::chatPaste, AppIcon::chatPasteImage, AppIcon::chatAddMessage,
            AppIcon::toolSearch, AppIcon::webSearch, AppIcon::webDirectory};
        for (int entry = 0; entry < entryCount; ++entry) {
            auto* action = new QAction(this);
            action->setProperty("velkIcon", int(icons[entry]));
            connect(action, &QAction::triggered, this, [this, entry] {
                if (!m_state)
                    return;
                switch (MenuEntry(entry)) {
                case pickFiles:
                    m_state->inputs().pickAttachments();
                    break;
                case paste:
                    m_field->setFocus();
                    m_state->inputs().pasteDraft();
                    break;
                case pasteImage:
                    m_state->inputs().pasteDraft(true);
                    break;
                case addMessage:
                    m_state->addMessage();
                    break;
                case planTool:
                    m_state->sendFlow().sendMessage(true, false);
                    break;
                case webSearch:
                    m_state->sendFlow().sendMessage(false, true);
                    break;
                case searchDirectory:
                    if (m_actions.searchDirectory)
                        m_actions.searchDirectory(m_state->draft()->text().trimmed());
                    break;
                case entryCount:
                    break;
                }
            });
            m_menuActions.append(action);
        }
        retranslate();
    }
    refreshMenu();
    return m_menuActions;
}

void AssistantComposer::refreshMenu()
{
    if (m_menuActions.isEmpty() || !m_state)
        return;
    const bool text = hasText();
    const bool noAttachments = m_state->currentChat()->attachments.isEmpty();
    const bool idle = m_state->activeClient() == nullptr;
    m_menuActions[addMessage]->setEnabled(text && noAttachments);
    m_menuActions[planTool]->setEnabled(text && noAttachments && idle);
    m_menuActions[webSearch]->setEnabled(text && noAttachments && idle);
    m_menuActions[searchDirectory]->setEnabled(text);
}

void AssistantComposer::toggleDraftMenu()
{
    using namespace composer_view_style;
    if (m_menu && m_menu->isVisible()) {
        m_menu->close();
        return;
    }
    QList<AppMenuEntry> entries;
    for (const QAction* action : draftActions())
        entries.append({action->text(), false, AppIcon(action->property("velkIcon").toInt()), false,
                        action->isEnabled()});
    const QWidget* host = window();
    const int visible = host ? host->height() : height();
    AppMenuSize limits;
    // Past its limit the menu scrolls rather than cutting its last entries off.
    limits.maxHeight = std::clamp(int(visible * kMenuHeightShare), kMenuMinHeight, kMenuMaxHeight);
    limits.checkMarks = false;
    QPointer<AssistantComposer> self(this);
    QWidget* menu = openAppMenu(
        this, entries,
        [self](int chosen) {
            // Run once the menu has gone: an entry may open a file dialog or leave the page.
            if (!self || chosen < 0)
                return;
            QMetaObject::invokeMethod(
                self,
                [self, chosen] {
                    if (self && chosen < self->m_menuActions.size() &&
                        self->m_menuActions.at(chosen)->isEnabled())
                        self->m_menuActions.at(chosen)->trigger();
                },
                Qt::QueuedConnection);
        },
        limits);
    menu->setObjectName(QStringLiteral("assistantDraftMenu"));
    // A press on the attach button closes the menu and must not open it again.
    menu->installEventFilter(this);
    m_menu = menu;
    // From the composer's lower start corner, kept inside the window: the toolkit alone keeps a
    // menu on the screen, which left it hanging below a short window or beside a right-to-left one.
    const QRect area = host ? QRect(host->mapToGlobal(QPoint(0, 0)), host->size()) : QRect();
    const QRect own(mapToGlobal(QPoint(0, 0)), this->size());
    menu->move(draftMenuPosition(menu->size(), own, area.isValid() ? area : own,
                                 layoutDirection() == Qt::RightToLeft));
}

bool AssistantComposer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_menu && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->globalPosition().toPoint();
        if (!m_menu->rect().contains(m_menu->mapFromGlobal(at)) &&
            m_attach->rect().contains(m_attach->mapFromGlobal(at)))
            m_menu->setAttribute(Qt::WA_NoMouseReplay);
    }
    return QWidget::eventFilter(watched, event);
}

QPoint AssistantComposer::draftMenuPosition(const QSize& menu, const QRect& composer, const QRect& window,
                                            bool rightToLeft)
{
    const int windowRight = window.x() + window.width();
    const int windowBottom = window.y() + window.height();
    int x = rightToLeft ? composer.x() + composer.width() - menu.width() : composer.x();
    x = std::max(window.x(), std::min(x, windowRight - menu.width()));
    int y = composer.y() + composer.height() + kMenuGap;
    if (y + menu.height() > windowBottom) {
        const int above = composer.y() - kMenuGap - menu.height();
        // Where neither side has room, it rests on the window's lower edge, over the composer.
        y = above >= window.y() ? above : std::max(window.y(), windowBottom - menu.height());
    }
    return {x, y};
}

QWidget* AssistantComposer::openFieldMenu(const QPoint& globalPos)
{
    QWidget* viewport = m_field->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, viewport->mapFromGlobal(globalPos), globalPos);
    QCoreApplication::sendEvent(viewport, &event);
    return m_field->findChild<QWidget*>(QStringLiteral("textFieldMenu"));
}

void AssistantComposer::retranslate()
{
    const AppLocalizations texts = l10n();
    m_handle->setToolTip(plainToolTip(texts.resizeChatInput()));
    // Isolated, so an English hint in a right-to-left window keeps its ellipsis at its end.
    m_field->setPlaceholderText(QChar(0x2068) + texts.chatInput() + QChar(0x2069));
    m_field->setAccessibleName(texts.chatInput());
    m_attach->setToolTip(plainToolTip(texts.chatAddAttachment()));
    m_attach->setAccessibleName(texts.chatAddAttachment());
    m_model->setToolTip(plainToolTip(texts.chatChooseModel()));
    m_model->setAccessibleName(texts.chatChooseModel());
    if (!m_menuActions.isEmpty()) {
        const QString labels[entryCount] = {
            texts.chatPickFiles(), toolkitTexts::paste(), texts.chatPasteImage(),    texts.chatAddMessage(),
            texts.aiPlanTool(),    texts.chatWebSearch(), texts.directoryRecommend()};
        for (int entry = 0; entry < entryCount; ++entry)
            m_menuActions[entry]->setText(labels[entry]);
    }
    refreshToolbar();
}

void AssistantComposer::restyle()
{
    const AppTheme& theme = ThemeContext::of(this);
    m_attach->setIcon(
        AppIcons::icon(AppIcon::chatAttach, theme.scheme.onSurfaceVariant, theme.scheme.outline));
    m_modelText->setTextStyle(theme.text.labelLarge.withColor(theme.scheme.onSurface));
    m_field->setFont(theme.text.bodyLarge.font());
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    // The frame is the composer's own: the field and the model button draw no box of their own.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: transparent; }"));
    // A transparent border until the keyboard arrives, so the ring moves nothing.
    m_model->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 8px; "
                       "background: transparent; } QPushButton:focus { border-color: %1; }"
                       "QPushButton[mouseFocus=\"true\"]:focus { border-color: transparent; }")
            .arg(theme.scheme.onSurface.name(QColor::HexArgb)));
    QColor disabled = theme.scheme.onSurface;
    disabled.setAlphaF(0.12);
    m_send->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border-radius: %2px; border: 2px solid transparent; }"
                       "QToolButton:focus { border-color: %4; }"
                       "QToolButton[mouseFocus=\"true\"]:focus { border-color: transparent; }"
                       "QToolButton:disabled { background: %3; }")
            .arg(theme.scheme.primary.name(QColor::HexArgb))
            .arg(composer_view_style::kButton / 2)
            .arg(disabled.name(QColor::HexArgb), theme.scheme.onSurface.name(QColor::HexArgb)));
    refreshToolbar();
    update();
}

void AssistantComposer::paintEvent(QPaintEvent*)
{
    using namespace composer_view_style;
    const AppTheme& theme = ThemeContext::of(this);
    const bool highContrast = PlatformAppearance::instance().highContrast();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);

    // A soft shadow: a few widening outlines of falling strength just outside the frame.
    if (!highContrast) {
        for (int step = 1; step <= kShadowSteps; ++step) {
            QColor shadow = theme.scheme.shadow;
            shadow.setAlphaF(0.05 * (kShadowSteps + 1 - step) / kShadowSteps);
            painter.setPen(QPen(shadow, 1));
            painter.drawRoundedRect(frame.adjusted(-step + 1, -step + 2, step - 1, step), kRadius + step,
                                    kRadius + step);
        }
    }
    if (highContrast) {
        painter.fillPath(shape, theme.scheme.surface);
    } else {
        // What lies behind, blurred, under the translucent gradient.
        painter.save();
        painter.setClipPath(shape);
        m_backdrop->paint(painter, frame);
        painter.restore();
        QColor top = theme.scheme.surface;
        QColor bottom = theme.scheme.surface;
        top.setAlphaF(theme.isDark() ? kTopAlphaDark : kTopAlpha);
        bottom.setAlphaF(theme.isDark() ? kBottomAlphaDark : kBottomAlpha);
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        painter.fillPath(shape, gradient);
    }
    // The field draws no box of its own, so the frame shows where the keyboard is.
    if (m_field->hasFocus())
        painter.setPen(QPen(theme.scheme.primary, 2));
    else
        painter.setPen(QPen(highContrast ? theme.scheme.onSurface : theme.scheme.outlineVariant, 1));
    painter.drawPath(shape);
}

} // namespace velk
