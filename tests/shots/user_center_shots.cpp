/*
 * Walks one navigator through three looks and saves two pictures for each, the user centre and
 * then the privacy page opened from it. Every round ends back on the user centre, which is where
 * the next round has to begin.
 */
#include "ai_screens/user_center_fixture.h"
#include "shots/shots_directory.h"

#include "core/design/theme_context.h"
#include "features/ai/presentation/privacy_agreement_page.h"

#include <QApplication>
#include <QDir>

namespace velk::test {
namespace {

// The user centre and the privacy page in light, dark and right to left.
TEST_F(UserCenterTest, Shots)
{
    const QString dir = shotsDirectory(QStringLiteral("user_center"));
    const struct {
        const char* name;
        Brightness brightness;
        AppLanguage language;
    } looks[] = {{"light", Brightness::light, AppLanguage::english},
                 {"dark", Brightness::dark, AppLanguage::english},
                 {"rtl", Brightness::light, AppLanguage::arabic}};
    for (const auto& look : looks) {
        ThemeContext::instance().apply(look.brightness);
        Localization::instance().setLanguage(look.language);
        navigator->setLayoutDirection(Localization::instance().layoutDirection());
        // Reads the application's palette, so it has to come after the theme is applied.
        navigator->setPalette(QApplication::palette());
        navigator->setAutoFillBackground(true);
        drainEvents();
        navigator->grab().save(
            QDir(dir).filePath(QStringLiteral("user-center-%1.png").arg(QLatin1String(look.name))));
        center->open(UserCenterPage::Entry::privacy);
        drainEvents();
        navigator->grab().save(
            QDir(dir).filePath(QStringLiteral("privacy-%1.png").arg(QLatin1String(look.name))));
        // Without this pop the next look's first picture would show the privacy page.
        navigator->pop();
    }
    // The theme context is shared by the whole process, so later tests get light again.
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
