/*
 * Pictures the fortune page and two states of the zodiac page in four looks each, twelve files in
 * all. The zodiac tests store a birth date before they build their page; then each test hands its
 * page to shoot() with a condition that tells when the content is there. shoot() puts the page
 * into a scroll area, waits for that condition and goes through the looks. One page serves all
 * four, so it has to follow changes of theme, direction and width while it is shown.
 */
#include "shots/shots_directory.h"

#include "wisdom_screens/fortune_zodiac_fixture.h"

#include "features/wisdom/presentation/fortune_content.h"
#include "features/wisdom/presentation/zodiac_content.h"

#include <QDir>
#include <QScrollArea>

namespace velk::test {
namespace {

// The fortune and zodiac pages in light, dark, right to left and narrow.
class FortuneZodiacShots : public FortuneZodiacPageTest {
protected:
    QString folder() const { return shotsDirectory(QStringLiteral("wisdom_screens")); }

    void shoot(QWidget* page, const QString& name, std::function<bool()> ready)
    {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        // The scroll area takes ownership of the page, so the tests create it without a parent and
        // do not delete it.
        scroll->setWidget(page);
        scroll->setFrameShape(QFrame::NoFrame);
        show(scroll);
        // A failed assertion here leaves only shoot(), which must return void for it to compile.
        ASSERT_TRUE(waitUntil(ready));
        const struct {
            const char* suffix;
            Brightness brightness;
            Qt::LayoutDirection direction;
            int width;
        } shots[] = {
            {"light", Brightness::light, Qt::LeftToRight, 720},
            {"dark", Brightness::dark, Qt::LeftToRight, 720},
            {"light-rtl", Brightness::light, Qt::RightToLeft, 720},
            {"dark-narrow", Brightness::dark, Qt::LeftToRight, 360},
        };
        for (const auto& shot : shots) {
            ThemeContext::instance().apply(shot.brightness);
            QApplication::setLayoutDirection(shot.direction);
            // The height is generous so that a long page is laid out in full and not scrolled.
            root->resize(shot.width, 2400);
            drainEvents(20);
            // The picture is cut to the page's preferred height plus 40, but never below the
            // bottom of the root: a hint of 900 gives 940, and a hint of 3000 stops at the root's
            // height.
            root->grab(QRect(QPoint(0, 0),
                             QSize(shot.width, std::min(root->height(), page->sizeHint().height() + 40))))
                .save(folder() + QStringLiteral("/%1-%2.png").arg(name, QLatin1String(shot.suffix)));
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeContext::instance().apply(Brightness::light);
    }
};

TEST_F(FortuneZodiacShots, FortuneSlip)
{
    auto* page = new FortuneContent(nullptr);
    shoot(page, QStringLiteral("fortune"), [page] { return !page->busy() && page->shownDraw().has_value(); });
}

TEST_F(FortuneZodiacShots, ZodiacReading)
{
    preferences->putString(QStringLiteral("velk.wisdom.birthDate.v1"), QStringLiteral("1990-07-15"));
    auto* page = new ZodiacContent(nullptr);
    shoot(page, QStringLiteral("zodiac"), [page] { return !page->loading() && page->readingView(); });
}

TEST_F(FortuneZodiacShots, ZodiacBoundary)
{
    // The birthday lies where the sun passes from Sagittarius to Capricorn, so the page is ready
    // only when bothSigns() holds. The clock is set fifteen days after it.
    clock->set(at("2026-01-05T09:00:00.000Z"));
    preferences->putString(QStringLiteral("velk.wisdom.birthDate.v1"), QStringLiteral("2025-12-21"));
    auto* page = new ZodiacContent(nullptr);
    shoot(page, QStringLiteral("zodiac-boundary"), [page] { return !page->loading() && page->bothSigns(); });
}

} // namespace
} // namespace velk::test
