/*
 * Checks the I Ching result widget against readings built from fixed line sums. Each reading goes
 * into an IChingResult, and the tests then look at its accessors or at the geometry of its shown
 * children. The fixture puts theme, language and platform overrides into a known state, because
 * these are process-wide singletons that the cases change. Geometry is read after the view has
 * been shown and events have run, since layout takes effect then.
 */
#include "support/test_support.h"

#include "core/design/platform_appearance.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/collapsible_section.h"
#include "features/toolbox/presentation/shared/tool_result.h"
#include "features/wisdom/presentation/iching_result.h"
#include "features/wisdom/presentation/wisdom_ai_page.h"
#include "features/wisdom/presentation/wisdom_card.h"

#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace velk::test {
namespace {

// The sums come bottom line first. In {7, 9, 7, 7, 7, 7} the 9 is therefore the second line from
// below, and it is the one that moves.
IChingReading ichingReadingOf(std::initializer_list<int> sums)
{
    QList<IChingLine> lines;
    for (const int sum : sums)
        lines.append(ichingLineFromSum(sum));
    return IChingReading(lines);
}

class IChingResultView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singletons outlive a test, so theme and language are set before any view is built;
        // the expected texts below are English.
        ThemeContext::instance().apply(Brightness::light);
        Localization::instance().setLanguage(AppLanguage::english);
    }
    void TearDown() override
    {
        // Dropping the text scale matters to whatever runs next: a leftover 1.5 would shift the
        // widths at which layouts change.
        PlatformAppearance::instance().clearOverrides();
        Localization::instance().setLanguage(AppLanguage::english);
    }
};

TEST_F(IChingResultView, CardsStandSideBySideOnlyWhenWideEnoughForTheTextScale)
{
    struct Case {
        qreal scale;
        int width;
        bool sideBySide;
    };
    // The limit grows with the text scale: 432 × 1.5 = 648, so one pixel less, 647, stacks the
    // cards again. Each scale is tried on both sides of its limit.
    const Case cases[] = {{1, 432, true}, {1, 431, false}, {1.5, 648, true}, {1.5, 647, false}};
    for (const Case& c : cases) {
        PlatformAppearance::Overrides overrides;
        // The override has to be in force before the view is built, so that the view is measured
        // at this scale from the start.
        overrides.textScale = c.scale;
        PlatformAppearance::instance().setOverrides(overrides);
        IChingResult view(ichingReadingOf({7, 9, 7, 7, 7, 7}), nullptr, WisdomTheme::life, u"Q"_qs);
        view.resize(c.width, 2000);
        view.show();
        drainEvents();
        // The size is asked for again once the first events have run, so the arrangement is judged
        // at the width of the case even if showing the view changed it.
        view.resize(c.width, 2000);
        drainEvents();
        // Asserted before the cards are taken by index; a reading with a moving line has a primary
        // and a transformed card.
        ASSERT_EQ(view.hexagramCards().size(), 2);
        EXPECT_EQ(view.cardsSideBySide(), c.sideBySide) << c.width << " at " << c.scale;
        const QWidget* first = view.hexagramCards().at(0);
        const QWidget* second = view.hexagramCards().at(1);
        // Equal tops mean one row. This ties what cardsSideBySide() reports to where the cards
        // really stand.
        EXPECT_EQ(first->y() == second->y(), c.sideBySide);
    }
}

TEST_F(IChingResultView, AtFourHundredPixelsTheSourcesCardShowsEveryLineAndLink)
{
    QScrollArea scroll;
    // The view follows the viewport's width, and with the horizontal bar off, content that is too
    // wide would be cut rather than scrolled to.
    scroll.setWidgetResizable(true);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* view = new IChingResult(ichingReadingOf({7, 9, 7, 7, 7, 7}), nullptr, WisdomTheme::life, u"Q"_qs);
    scroll.setWidget(view);
    scroll.resize(400, 800);
    scroll.show();
    drainEvents();
    const QStringList names{u"Passage selection source"_qs, u"Chinese text"_qs, u"Drask translation"_qs,
                            u"Digital edition"_qs};
    QList<AppTextLink*> links;
    for (AppTextLink* link : view->findChildren<AppTextLink*>()) {
        // A rebuilt result leaves its old links hidden until they are deleted.
        if (link->isVisible() && names.contains(link->linkText()))
            links.append(link);
    }
    // A missing link or a second visible copy of one both change the count. The check also guards
    // first() below.
    ASSERT_EQ(links.size(), names.size());
    WisdomCard* card = nullptr;
    // Climbs from the first link to its nearest enclosing WisdomCard and stops there, or ends with
    // null at the top of the tree.
    for (QWidget* up = links.first()->parentWidget(); up && !card; up = up->parentWidget())
        card = qobject_cast<WisdomCard*>(up);
    ASSERT_NE(card, nullptr);
    EXPECT_LE(card->width(), 400);
    const QRect inside = card->rect();
    for (AppTextLink* link : links) {
        // The link may sit several widgets deep, so its corner is mapped into the card's
        // coordinates before it is compared with the card's rect.
        const QRect box(link->mapTo(card, QPoint(0, 0)), link->size());
        EXPECT_TRUE(inside.contains(box)) << link->linkText().toStdString();
        // geometry() is relative to the parent, so this second check finds a link clipped by its
        // own row even where the card would have room.
        EXPECT_TRUE(link->parentWidget()->rect().contains(link->geometry()))
            << link->linkText().toStdString();
        // Read whole, or cut with the whole text a hover away.
        const bool whole =
            link->width() >= link->sizeHint().width() && link->height() >= link->sizeHint().height();
        EXPECT_TRUE(whole || link->toolTip().contains(link->linkText())) << link->linkText().toStdString();
        for (AppTextLink* other : links) {
            if (other != link) {
                EXPECT_FALSE(link->geometry().intersects(other->geometry()))
                    << link->linkText().toStdString();
            }
        }
    }
    for (QLabel* label : card->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect box(label->mapTo(card, QPoint(0, 0)), label->size());
        EXPECT_TRUE(inside.contains(box)) << label->text().toStdString();
        // A wrapping label needs more height the narrower it gets, so the height is compared with
        // what this very width asks for, not with the size hint.
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    }
}

TEST_F(IChingResultView, ShowsTheReadingsBlocks)
{
    IChingResult moving(ichingReadingOf({7, 9, 7, 7, 7, 7}), nullptr, WisdomTheme::life, u"Q"_qs);
    // One entry per hexagram, primary first. The moving second line turns the lower trigram from
    // three yang lines into yang, yin, yang, so Heaven below becomes Fire below.
    EXPECT_EQ(moving.trigramLines(),
              (QStringList{u"☰ Heaven above · ☰ Heaven below"_qs, u"☰ Heaven above · ☲ Fire below"_qs}));
    // 九二 names a yang line in second place, which is where the 9 stands.
    EXPECT_EQ(moving.evidenceTitles(), QStringList{u"1 · Qián · 九二"_qs});
    EXPECT_TRUE(moving.stableNote().isEmpty());
    ASSERT_NE(moving.transformedTextSection(), nullptr);
    EXPECT_FALSE(moving.transformedTextSection()->isExpanded());
    ASSERT_NE(moving.aiButton(), nullptr);
    EXPECT_EQ(moving.aiButton()->context().interpretation, WisdomInterpretation::iChing);
    // The assistant's context has to carry the same data the view's texts produce, so both are
    // compared with texts() and not with copied strings.
    EXPECT_EQ(moving.aiButton()->context().localResult, moving.texts().localResult());
    EXPECT_EQ(moving.aiButton()->context().question, std::optional<QString>(u"Q"_qs));
    ASSERT_NE(moving.resultBar(), nullptr);
    EXPECT_EQ(moving.resultBar()->text(), moving.texts().summary());

    // 7 and 8 are stable lines, so nothing transforms: one card, a note in place of the change,
    // and no section for a second text.
    IChingResult still(ichingReadingOf({8, 7, 8, 8, 7, 8}), nullptr, WisdomTheme::life, u"Q"_qs);
    EXPECT_EQ(still.hexagramCards().size(), 1);
    EXPECT_EQ(still.stableNote(), u"All six lines are stable. The hexagram stays the same."_qs);
    EXPECT_EQ(still.transformedTextSection(), nullptr);
    // Searching the tree as well shows that the section was not built at all, beyond the accessor
    // being null.
    for (const CollapsibleSection* section : still.findChildren<CollapsibleSection*>())
        EXPECT_NE(section->title(), u"Transformed hexagram text"_qs);
    EXPECT_EQ(still.reflectionTitles(), QStringList{u"Primary reflection"_qs});
}

TEST_F(IChingResultView, FollowsTheLanguage)
{
    IChingResult view(ichingReadingOf({7, 9, 7, 7, 7, 7}), nullptr, WisdomTheme::life, u"Q"_qs);
    // The language changes while the view exists. Events run before the texts are read, so that an
    // update that is queued has its turn.
    Localization::instance().setLanguage(AppLanguage::traditionalChinese);
    drainEvents();
    EXPECT_EQ(view.evidenceTitles(), QStringList{u"1 · 乾 · 九二"_qs});
    EXPECT_EQ(view.trigramLines().at(1), u"☰ 乾上 · ☲ 離下"_qs);
    EXPECT_TRUE(view.texts().summary().startsWith(u"本卦 · 1 · 乾"_qs));
    Localization::instance().setLanguage(AppLanguage::simplifiedChinese);
    drainEvents();
    EXPECT_EQ(view.reflectionTitles().first(), u"本卦反思"_qs);
}

} // namespace
} // namespace velk::test
