#include "dashboard_fixture.h"

#include "core/localization/localization.h"
#include "features/toolbox/presentation/dashboard/tool_card.h"

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>

namespace velk::test {
namespace {

bool hasDigit(const QString& text, bool ascii)
{
    for (const QChar c : text) {
        if (c.isDigit() && (c.unicode() < 0x80) == ascii)
            return true;
    }
    return false;
}

// Every text a label or button under `root` shows.
QStringList shownTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        texts.append(label->text());
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        texts.append(button->text());
    return texts;
}

// The day count, the dates and the clock times on the dashboard are written in one digit system in
// the languages whose locale has digits of its own.
TEST_F(DashboardTest, NumbersShowInOneDigitSystemInEveryLanguage)
{
    for (AppLanguage language : {AppLanguage::arabic, AppLanguage::egyptianArabic, AppLanguage::bengali}) {
        SCOPED_TRACE(appLanguageName(language).toStdString());
        Localization::instance().setLanguage(language);
        createPage();
        controller->record().setVisible(DashboardTool::dateDifference, true);
        drainEvents();
        ToolCard* dates = page->card(DashboardTool::dateDifference);
        ASSERT_NE(dates, nullptr);
        drainEvents();
        ASSERT_NE(dates->daysBadge(), nullptr);
        EXPECT_TRUE(dates->daysBadge()->text().startsWith(QStringLiteral("0 ")))
            << dates->daysBadge()->text().toStdString();
        page->cards(); // the rest of the cards, built at once
        drainEvents();
        const QStringList texts = shownTexts(root.get());
        EXPECT_TRUE(
            std::any_of(texts.begin(), texts.end(), [](const QString& t) { return hasDigit(t, true); }));
        for (const QString& text : texts)
            EXPECT_FALSE(hasDigit(text, false)) << text.toStdString();
        navigator->setRootPage(new QWidget());
        drainEvents();
    }
    Localization::instance().setLanguage(AppLanguage::english);
}

} // namespace
} // namespace velk::test
