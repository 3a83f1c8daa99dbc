#pragma once

#include "core/widgets/folded_plain_text_edit.h"

#include <QList>
#include <QPointer>
#include <QStringView>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace velk {

class AssistantWorkspaceState;
class AttachmentPreview;
class BackdropBlur;
class ElidedLabel;
class WorkspaceDivider;

// The composer's text field: the workspace's own paste for its menu's Paste. Its own pastes and
// drops are cut to the draft's room before they go in, and a long line is held in folds, so a
// paste that fills the room lays out only what is on screen.
class ComposerField : public FoldedPlainTextEdit {
    Q_OBJECT
public:
    using Paste = std::function<void()>;
    using ImageHandler = std::function<void(QByteArray bytes)>;
    explicit ComposerField(QWidget* parent = nullptr);
    // What the menu's Paste does; the field's own paste without one.
    void setMenuPaste(Paste paste) { m_menuPaste = std::move(paste); }
    // Takes the bytes of an image handed to the field as data without text (a paste the field
    // handles itself, a drop onto it), while the field is editable. Linux input methods commit
    // text only, so this is the one way an image reaches the field itself there.
    void setImageHandler(ImageHandler handler) { m_imageHandler = std::move(handler); }
    // The image bytes the field takes from `source`: the first of PNG, JPEG or WebP it carries, and
    // only when it carries no text (text is inserted as text). None otherwise.
    static std::optional<QByteArray> insertedImage(const QMimeData* source);

    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    // Where the caret is drawn in the viewport: at the start edge, where the placeholder starts,
    // while the field is empty in a right-to-left window.
    QRect caretRect() const;

signals:
    // A paste or drop was cut to the room left.
    void cut();
    // A paste could not be read.
    void pasteFailed();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void pasteCut() override { emit cut(); }
    void pasteUnreadable() override { emit pasteFailed(); }
    bool pastesOffThread() const override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool takesImages() const;
    // Qt places the caret of an empty line at the line's left end whatever the direction, so in a
    // right-to-left window the field hides it and draws its own at the right end.
    bool drawsStartCaret() const;
    void placeCaret();

    Paste m_menuPaste;
    ImageHandler m_imageHandler;
    int m_caretWidth = 1;
};

// The floating panel where the next message is written: the resize handle, the strip of
// attachments waiting to be sent, the text field bound to the workspace's draft, and the toolbar
// (attach with the draft menu, the model button, send or cancel). It keeps no state of its own:
// every control follows the workspace on each change.
//
// The frame is the translucent gradient of the surface colour over a blur of what lies behind it
// (BackdropBlur of the widget set with setBackdropSource), so the conversation under it shows
// faintly. High contrast makes it opaque and blurs nothing.
class AssistantComposer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuMaxWidth = 288;
    static constexpr int kMenuGap = 8;

    struct Actions {
        // Hands the trimmed draft to the web directory.
        std::function<void(const QString&)> searchDirectory;
        // The handle moved by a change in logical pixels, positive = taller.
        std::function<void(double)> resize;
    };

    AssistantComposer(AssistantWorkspaceState* state, Actions actions, QWidget* parent = nullptr);
    ~AssistantComposer() override;

    ComposerField* field() const { return m_field; }
    WorkspaceDivider* handle() const { return m_handle; }
    QToolButton* attachButton() const { return m_attach; }
    QPushButton* modelButton() const { return m_model; }
    QString modelLabel() const;
    QToolButton* sendButton() const { return m_send; }
    QList<AttachmentPreview*> attachmentPreviews() const { return m_previews; }
    bool stripShown() const;

    // The seven draft-menu entries as they are now (made at first use, kept up to date).
    QList<QAction*> draftActions();
    // The open draft menu, or null.
    QWidget* draftMenu() const { return m_menu; }
    // Opens the draft menu under the composer, or closes it when open.
    void toggleDraftMenu();
    // Where a menu of `menu`'s size opens from a composer at `composer` (both in one coordinate
    // system, as the window's area `window`): at the composer's lower start corner, `kMenuGap`
    // below it; above the composer when there is no room below; moved along the edges to stay
    // inside the window, never onto the desktop around it.
    static QPoint draftMenuPosition(const QSize& menu, const QRect& composer, const QRect& window,
                                    bool rightToLeft);
    // Opens the field's menu at `globalPos` (as a right click does): the app's text field menu, its
    // Paste the workspace's paste. Returns the menu.
    QWidget* openFieldMenu(const QPoint& globalPos);

    // The least height, for the conversation area's height rule.
    int minimumInputHeight() const;

    // The widget whose pixels lie behind the frame and are shown blurred through it.
    void setBackdropSource(QWidget* source);
    BackdropBlur* backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void refreshToolbar();
    void refreshStrip();
    void refreshMenu();
    void retranslate();
    void restyle();
    bool awaiting() const;
    bool hasText() const;
    void refocusReturnedDraft();

    QPointer<AssistantWorkspaceState> m_state;
    Actions m_actions;
    WorkspaceDivider* m_handle = nullptr;
    QScrollArea* m_strip = nullptr;
    QWidget* m_stripContent = nullptr;
    QHBoxLayout* m_stripRow = nullptr;
    QList<AttachmentPreview*> m_previews;
    // What the strip shows: the attachments by name and whether they were removable.
    QStringList m_stripShown;
    bool m_stripRemovable = false;
    ComposerField* m_field = nullptr;
    QToolButton* m_attach = nullptr;
    QPushButton* m_model = nullptr;
    ElidedLabel* m_modelText = nullptr;
    QToolButton* m_send = nullptr;
    QPointer<QWidget> m_menu;
    QList<QAction*> m_menuActions;
    BackdropBlur* m_backdrop = nullptr;
    bool m_applyingDraft = false;
    // The field had the focus when a send took it.
    bool m_refocusOnReturn = false;
};

} // namespace velk
