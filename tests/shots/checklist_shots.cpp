// The checklist with long items and its add dialog, light, dark and Arabic, 800 and 400 wide.
#include "shots/shots_directory.h"

#include "checklist_stopwatch/instruments_fixture.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "features/toolbox/application/dashboard_record.h"
#include "features/toolbox/presentation/checklist/checklist_content.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// Photographs the checklist and its add dialog over a real controller holding two long items.
// Items are stored through the controller's record, and the dialog is opened by clicking the
// page's own button and then looked up by name. The items are stored once, before the looks begin,
// so all six pictures of the list show the same data.
class ChecklistShots : public InstrumentsTest {
protected:
    void addItem(const QString& text)
    {
        EXPECT_TRUE(finishTask(controller->record().addChecklistItems({text})));
    }
    ChecklistEditor* editor()
    {
        // The search result is kept from inside the wait, so the dialog found is the one returned.
        // If none appears in time the result is null, which the caller checks.
        ChecklistEditor* dialog = nullptr;
        waitUntil([&] {
            return (dialog = qobject_cast<ChecklistEditor*>(dialogNamed(QStringLiteral("checklist.editor"))));
        });
        return dialog;
    }
};

TEST_F(ChecklistShots, ListAndAddDialog)
{
    const QString dir = shotsDirectory(QStringLiteral("checklist"));
    load();
    // 300 letters with no space offer no place to break between words, unlike the next item, which
    // wraps as a sentence.
    addItem(QString(300, QLatin1Char('w')));
    addItem(QStringLiteral("Buy bread, milk, eggs and something for the weekend trip to the lake house"));
    for (const char* look : {"light", "dark", "arabic"}) {
        for (const int width : {800, 400}) {
            const bool arabic = QLatin1String(look) == QLatin1String("arabic");
            ThemeContext::instance().apply(QLatin1String(look) == QLatin1String("dark") ? Brightness::dark
                                                                                        : Brightness::light);
            if (arabic)
                Localization::instance().setLanguage(AppLanguage::arabic);
            QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // A new view is built in each pass after theme, language and direction are set, so its
            // texts and layout start out in that look.
            auto* view = host(new ChecklistContent(controller.get(), true), width);
            drainEvents();
            const QString name = QStringLiteral("%1-%2").arg(QLatin1String(look)).arg(width);
            view->window()->grab().save(dir + QStringLiteral("/list-") + name + QStringLiteral(".png"));
            view->addButton()->button()->click();
            if (ChecklistEditor* dialog = editor()) {
                drainEvents();
                dialog->grab().save(dir + QStringLiteral("/add-") + name + QStringLiteral(".png"));
                // The dialog is rejected rather than accepted, so nothing is added and the next
                // pass still finds two items.
                dialog->reject();
                drainEvents();
            }
            // The language is set only for the Arabic look, so it is put back in each pass; the
            // theme is chosen in each pass and needs resetting only after the last.
            Localization::instance().setLanguage(AppLanguage::english);
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        }
    }
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
