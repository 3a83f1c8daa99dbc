#pragma once

#include "features/toolbox/domain/dashboard_tool.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
#include <QMenu>
class QPushButton;
class QToolButton;

namespace velk {

class AppHeading;
class DashboardController;
class GrowingTextView;
class FlowLayout;

// The bar under every text result: copy, save to the records, and a menu to add the result to the
// quick note, share it or hand it to the assistant.
class ToolResult : public QWidget {
    Q_OBJECT
public:
    enum class Action { note, share, assistant };
    using UseInAssistant = std::function<void(const QString& text)>;

    // `output`, when given, is shown in the output card instead of the plain text (and owned).
    ToolResult(QString text, DashboardTool tool, DashboardController* controller,
               UseInAssistant onUseInAssistant = {}, bool showOutput = false, QWidget* output = nullptr,
               QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // A new result in the same bar; the menu's share entry is decided again.
    void setText(const QString& text);
    bool saving() const { return m_saving; }
    // The entries the menu would show now, in order.
    QList<Action> menuEntries() const;
    // The menu while it is open, else none.
    QMenu* openMenu() const { return m_menu; }

    QPushButton* copyButton() const { return m_copy; }
    QPushButton* saveButton() const { return m_save; }
    QToolButton* menuButton() const { return m_more; }

private:
    void retranslate();
    void restyle();
    void copy();
    void save();
    void showMenu();
    void appendNote();

    QString m_text;
    DashboardTool m_tool;
    QPointer<DashboardController> m_controller;
    UseInAssistant m_onUseInAssistant;
    bool m_canShare = false;
    bool m_saving = false;

    QWidget* m_outputCard = nullptr;
    AppHeading* m_outputHeading = nullptr;
    GrowingTextView* m_outputText = nullptr;
    QPushButton* m_copy;
    QPushButton* m_save;
    QToolButton* m_more;
    QPointer<QMenu> m_menu;
};

} // namespace velk
