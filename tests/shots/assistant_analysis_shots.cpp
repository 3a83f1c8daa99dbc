// The analysis pane with records (a long service name, a failed request, a hovered row) light,
// dark and Arabic, wide and in its sheet 400 wide.
#include "shots/shots_directory.h"

#include "assistant_screens/workspace_rig.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/bottom_sheet.h"
#include "features/ai/domain/model_usage_record.h"
#include "features/assistant/presentation/analysis_record_list.h"
#include "features/assistant/presentation/conversation_view.h"
#include "features/assistant/presentation/workspace_panes.h"

#include <QGuiApplication>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// Fills the current chat of an assistant workspace with made-up usage records and photographs the
// analysis pane twice per look: beside the conversation in a wide window, then as a bottom sheet
// once the window is narrowed. The fixture supplies the workspace, its window and its state; the
// header buttons are reached by index through the conversation view. Each look sets theme,
// language and direction before the workspace is created and resets all three afterwards, so the
// next look starts from English, left to right and light.
class AnalysisPaneShots : public WorkspaceRig {
protected:
    QToolButton* headerButton(int index) const
    {
        return workspace->conversation()->headerButtons().at(index);
    }
};

TEST_F(AnalysisPaneShots, WideAndInItsSheet)
{
    const QString dir = shotsDirectory(QStringLiteral("assistant_analysis"));
    for (const char* look : {"light", "dark", "arabic"}) {
        const bool arabic = QLatin1String(look) == QLatin1String("arabic");
        ThemeContext::instance().apply(QLatin1String(look) == QLatin1String("dark") ? Brightness::dark
                                                                                    : Brightness::light);
        if (arabic)
            Localization::instance().setLanguage(AppLanguage::arabic);
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        create({1280, 720});
        QList<ModelUsageRecord> records;
        for (int i = 0; i < 6; ++i) {
            ModelUsageRecord record;
            // Model and service alternate at different steps, so the rows mix short and long
            // names: record 0 has the long model with the short service, record 1 the reverse, and
            // record 2 is long in both.
            record.model =
                i % 2 ? QStringLiteral("deepseek-chat") : QStringLiteral("a-very-long-model-name-v2");
            record.provider = i % 3 == 0
                                  ? std::optional<QString>(QStringLiteral("DeepSeek"))
                                  : std::optional<QString>(QStringLiteral("A service with a long name"));
            // The third record alone carries an upstream service, a requested model that differs
            // from the one used, and the failed status, so these details show in one row among
            // plain ones.
            if (i == 2) {
                record.upstreamProvider = QStringLiteral("Upstream");
                record.requestedModel = QStringLiteral("asked-for-model");
                record.status = ModelUsageStatus::failed;
            }
            record.input = 1200 * (i + 1);
            record.output = 345;
            // The total is kept equal to input plus output: the last record has 7200 in, 345 out
            // and 7545 in total.
            record.total = 1200 * (i + 1) + 345;
            record.time = Instant::parse(QStringLiteral("2026-03-01T08:00:00.000Z")).value();
            records.append(record);
        }
        state().currentChat()->usageRecords = records;
        // The records are put straight into the chat, so the revision is changed after them and
        // the events drained before the pane is used.
        state().usageRevision()->setValue(6);
        drainEvents();
        AnalysisPane* pane = workspace->analysisPane();
        if (AnalysisRecordList* list = pane->recordList()) {
            // The pointer is moved over the list's viewport, not the pane, since the row's
            // rectangle is used in viewport coordinates. The events drained next let the hover
            // show before the grab.
            QTest::mouseMove(list->viewport(), pane->recordRect(1).center());
            drainEvents();
        }
        pane->grab().save(dir + QStringLiteral("/pane-%1.png").arg(QLatin1String(look)));
        window->resize(400, 720);
        drainEvents();
        // At this width the pane is opened from the header, and the sheet is then looked up on the
        // workspace; without one, no narrow picture is saved.
        QTest::mouseClick(headerButton(2), Qt::LeftButton);
        drainEvents();
        if (BottomSheet* sheet = BottomSheet::openIn(workspace)) {
            drainEvents();
            sheet->grab().save(dir + QStringLiteral("/sheet-%1-400.png").arg(QLatin1String(look)));
            sheet->close();
            drainEvents();
        }
        Localization::instance().setLanguage(AppLanguage::english);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeContext::instance().apply(Brightness::light);
    }
}

} // namespace
} // namespace velk::test
