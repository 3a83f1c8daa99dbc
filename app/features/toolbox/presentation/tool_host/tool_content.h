#pragma once

#include "features/toolbox/presentation/tool_host/tool_content_args.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace velk {

// The tool host: turns a tool into its content, compact on a dashboard card and expanded on the
// full page. The content itself follows the controller; the host only makes it again when what
// it dispatches to changes (the mode of the full page).
class ToolContent : public QWidget {
    Q_OBJECT
public:
    // Which view the host picked, for callers and tests.
    enum class Kind {
        registered,           // the tool's own view from the registry
        programmingWorkbench, // the json card of the coding mode
        wisdomPreview,        // the short entry of a tool with a motif (the wisdom tools) on a card
        bluetoothButton,      // the finder's card: one button to its page
    };

    explicit ToolContent(ToolContentArgs args, QWidget* parent = nullptr);

    const ToolContentArgs& args() const { return m_args; }
    Kind kind() const { return m_kind; }
    QWidget* content() const { return m_content; }

    // The full page follows the controller's mode.
    void setProfile(DashboardProfile profile);

    static Kind kindFor(const ToolContentArgs& args);
    // Whether the tool's compact view comes out the same in both modes: most views never read the
    // mode, so a dashboard card can stay through a mode switch.
    static bool compactAlikeIn(DashboardTool tool, DashboardProfile a, DashboardProfile b);

private:
    void rebuild();
    QWidget* build(Kind kind);
    QWidget* buildWisdomPreview();
    QWidget* buildBluetoothButton();
    void openOwnPage();

    ToolContentArgs m_args;
    Kind m_kind = Kind::registered;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
};

} // namespace velk
