// The wisdom kit's cards, its watermark motifs and glyphs, and the interpretation page with an
// answer and a follow-up, in light and dark (and right to left for the cards and the page).
#include "shots/shots_directory.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/widgets/collapsible_section.h"
#include "features/wisdom/presentation/wisdom_card.h"
#include "features/wisdom/presentation/wisdom_motion.h"
#include "features/wisdom/presentation/wisdom_painters.h"
#include "features/wisdom/presentation/wisdom_tool_glyph.h"
#include "support/test_support.h"
#include "wisdom_kit/wisdom_ai_page_rig.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// One way to draw the same content. The name goes into the file name, so it has to differ between
// looks or one picture would replace another.
struct WisdomLook {
    const char* name;
    Brightness brightness;
    Qt::LayoutDirection direction;
};
// The right to left look stays light, so it differs from the first look in direction alone.
constexpr WisdomLook wisdomLooks[] = {{"light", Brightness::light, Qt::LeftToRight},
                                      {"dark", Brightness::dark, Qt::LeftToRight},
                                      {"rtl", Brightness::light, Qt::RightToLeft}};

// Builds the whole column anew for every look, because the theme, the direction and the motion
// setting are put in place before the first widget is made.
TEST(WisdomKitShots, Cards)
{
    const QString dir = shotsDirectory(QStringLiteral("wisdom_kit"));
    for (const WisdomLook& look : wisdomLooks) {
        ThemeContext::instance().apply(look.brightness);
        QApplication::setLayoutDirection(look.direction);
        // Asks for reduced motion before the widgets exist, so that the single drain before the
        // grab need not wait for an entrance to play out.
        PlatformAppearance::Overrides reduced;
        reduced.reducedMotion = true;
        PlatformAppearance::instance().setOverrides(reduced);
        QWidget page;
        page.setAutoFillBackground(true);
        // Widgets added to this layout become children of the page, which lives on the stack and
        // deletes them at the end of the round.
        auto* column = new QVBoxLayout(&page);
        column->setSpacing(12);
        column->addWidget(new WisdomCard(QStringLiteral("Birth date"), WisdomWatermarkKind::zodiac,
                                         {new QLabel(QStringLiteral("March 3, 1990"))}));
        column->addWidget(
            new WisdomActivity(AppIcon::send, QStringLiteral("Preparing your reflection…"), {}));
        auto* basis =
            new WisdomBasis({new QLabel(QStringLiteral("FNV-1a(velk-wisdom-signs-1/2026-12-14) = 1234"))});
        // Opened by hand so that the text inside the section is in the picture.
        basis->section()->setExpanded(true);
        column->addWidget(basis);
        column->addWidget(new WisdomResultReveal(
            new WisdomCard(QStringLiteral("One thing to try"), WisdomWatermarkKind::fortune,
                           {new QLabel(QStringLiteral("Write one line tonight."))})));
        page.resize(420, 640);
        page.show();
        drainEvents();
        EXPECT_TRUE(page.grab().save(dir + QStringLiteral("/cards-%1.png").arg(QLatin1String(look.name))));
        PlatformAppearance::instance().clearOverrides();
    }
    // Direction and theme hold for the whole application, so both are put back for the tests that
    // follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}

// Calls the painters directly on an image, with no widget and no theme context; dark and light
// differ only in the background and the ink chosen here.
TEST(WisdomKitShots, MotifsAndGlyphs)
{
    const QString dir = shotsDirectory(QStringLiteral("wisdom_kit"));
    for (const bool dark : {false, true}) {
        QImage image(640, 420, QImage::Format_ARGB32_Premultiplied);
        image.fill(dark ? QColor(28, 27, 31) : QColor(250, 248, 244));
        const QColor ink = dark ? QColor(242, 204, 135) : QColor(135, 89, 37);
        {
            // The block ends the painter before the image is saved below.
            QPainter painter(&image);
            int y = 0;
            // Three rows of 140 fill the image's height of 420 exactly. In each row the watermark
            // takes the left 400 pixels and the two glyph sizes stand to its right.
            for (WisdomWatermarkKind kind :
                 {WisdomWatermarkKind::fortune, WisdomWatermarkKind::iching, WisdomWatermarkKind::zodiac}) {
                // Keeps each row's shift to itself. Without the save and restore the shifts would
                // add up: the third row would start at 0 + 140 + 280 = 420, below the image, and
                // not at 280.
                painter.save();
                painter.translate(0, y);
                paintWisdomWatermark(painter, QSizeF(400, 140), kind, ink, Qt::LeftToRight);
                WisdomToolGlyph::paintMotif(painter, QRectF(420, 40, 64, 64), kind, ink);
                WisdomToolGlyph::paintMotif(painter, QRectF(520, 56, 24, 24), kind, ink);
                painter.restore();
                y += 140;
            }
        }
        EXPECT_TRUE(image.save(
            dir + (dark ? QStringLiteral("/painters-dark.png") : QStringLiteral("/painters-light.png"))));
    }
}

// Each look gets its own rig, made after the theme and direction are set, so no answer or
// follow-up carries over from the look before.
TEST(WisdomKitShots, InterpretationPage)
{
    const QString dir = shotsDirectory(QStringLiteral("wisdom_kit"));
    for (const WisdomLook& look : wisdomLooks) {
        ThemeContext::instance().apply(look.brightness);
        QApplication::setLayoutDirection(look.direction);
        WisdomAiPageRig rig;
        // Has to be set before the send that uses it. The content is a JSON object in text form:
        // the doubled backslashes leave \n\n in the JSON, which decodes to a blank line inside the
        // summary, and the asterisks mark a bold word.
        rig.state->defaultOutcome.content = QStringLiteral(
            "{\"summary\":\"A **steady** week: small steps count.\\n\\nRest is part of the work.\","
            "\"steps\":[\"Take a short walk after lunch.\",\"Write one line about what went "
            "well.\",\"Call a friend.\"],"
            "\"reflection\":\"What would make tomorrow a little lighter?\"}");
        rig.send();
        rig.typeFollowUp(QStringLiteral("And for study?"));
        // Tall enough to give the answer and the follow-up room in one picture.
        rig.page->resize(720, 1500);
        drainEvents();
        EXPECT_TRUE(
            rig.page->grab().save(dir + QStringLiteral("/ai-page-%1.png").arg(QLatin1String(look.name))));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    ThemeContext::instance().apply(Brightness::light);
}

} // namespace
} // namespace velk::test
