/*
 * Drives the user centre as a user would, by clicking entries and links, and checks the resulting
 * pages, texts and pixels. The fixture supplies the page at depth 1 and records the calls that
 * would leave it. Events are drained after clicks and language changes, so the checks see the
 * settled state.
 */
#include "ai_screens/user_center_fixture.h"
#include "core/app_services/page_navigator.h"
#include "core/design/theme_context.h"
#include "core/localization/app_language.h"
#include "core/localization/localization.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/elided_label.h"
#include "features/ai/presentation/privacy_agreement_page.h"
#include "features/ai/presentation/user_center_page.h"
#include "support/test_support.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velk {
namespace {

using test::drainEvents;
using test::UserCenterTest;

TEST_F(UserCenterTest, EntriesKeepTheirOrderInEveryLanguage)
{
    for (const AppLanguage language : allAppLanguages()) {
        // The system choice is skipped, so the loop covers only languages that are named outright.
        if (language == AppLanguage::system)
            continue;
        Localization::instance().setLanguage(language);
        drainEvents();
        const AppLocalizations texts = l10n();
        // The entries are fetched again after each language change, so nothing relies on pointers
        // taken before it.
        const QList<UserCenterEntry*> entries = center->entries();
        // The fixed indexes below need exactly three entries, so a different count ends the test
        // here.
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(center->title(), texts.userCenter()) << appLanguageName(language).toStdString();
        EXPECT_EQ(entries[0]->title(), texts.privacyAgreementTitle())
            << appLanguageName(language).toStdString();
        EXPECT_EQ(entries[1]->title(), texts.appUpdateTitle()) << appLanguageName(language).toStdString();
        EXPECT_EQ(entries[2]->title(), texts.discoverySettings()) << appLanguageName(language).toStdString();
    }
    // The loop compares the page with the same text source it uses, so these literal English
    // titles also catch a wrong or swapped text.
    Localization::instance().setLanguage(AppLanguage::english);
    drainEvents();
    EXPECT_EQ(center->title(), QStringLiteral("My settings"));
    EXPECT_EQ(center->entries()[0]->title(), QStringLiteral("Privacy and permissions"));
    EXPECT_EQ(center->entries()[1]->title(), QStringLiteral("App updates"));
    EXPECT_EQ(center->entries()[2]->title(), QStringLiteral("Product watch settings"));
}

TEST_F(UserCenterTest, AHoveredEntryStaysInsideTheCardsRoundedCorners)
{
    QWidget* card = center->findChild<QWidget*>(QStringLiteral("userCenterCard"));
    ASSERT_NE(card, nullptr);
    const QList<UserCenterEntry*> entries = center->entries();
    const qreal radius = ThemeContext::of(card).card.radius;
    // The samples at (0, 0) and (1, 1) say something only if the corner is clearly curved, so a
    // radius under 4 stops the test.
    ASSERT_GE(radius, 4);
    // Taken before any hover event, as the picture that both entries are compared with.
    const QImage still = card->grab().toImage();
    for (UserCenterEntry* entry : {entries.first(), entries.last()}) {
        // sendEvent delivers the hover at once and needs no real pointer, so the grab that follows
        // already shows the highlight.
        QEvent enter(QEvent::HoverEnter);
        QApplication::sendEvent(entry, &enter);
        const QImage hovered = card->grab().toImage();
        // The highlight has to be gone before the next entry is tried, or it would show up as a
        // difference from the still picture.
        QEvent leave(QEvent::HoverLeave);
        QApplication::sendEvent(entry, &leave);
        // The corner pixels outside the rounded border look the same hovered or not; the middle does not.
        const int bottom = card->height() - 1;
        const int right = card->width() - 1;
        // The first entry touches the card's top corners and the last one its bottom corners, so
        // each is sampled only there, at the outermost pixel and one step inwards on both sides.
        const bool top = entry == entries.first();
        for (const QPoint corner : {QPoint(0, top ? 0 : bottom), QPoint(1, top ? 1 : bottom - 1),
                                    QPoint(right, top ? 0 : bottom), QPoint(right - 1, top ? 1 : bottom - 1)})
            EXPECT_EQ(hovered.pixel(corner), still.pixel(corner)) << corner.x() << "," << corner.y();
        // geometry() is relative to the parent, so this point fits the card's picture only while
        // entries sit directly in the card and the picture has one pixel per widget unit.
        const QPoint middle = entry->geometry().center();
        EXPECT_NE(hovered.pixel(middle), still.pixel(middle));
    }
}

TEST_F(UserCenterTest, EachEntryOpensItsPageAndBackReturnsToTheUnchangedCentre)
{
    const struct {
        int entry;
        const char* route;
    } cases[] = {{0, "/privacy"}, {1, "/app-update"}, {2, "/discovery-settings"}};
    for (const auto& c : cases) {
        QTest::mouseClick(center->entries()[c.entry], Qt::LeftButton);
        drainEvents();
        // The root page is not counted: the centre is 1 and the opened page makes 2.
        EXPECT_EQ(navigator->depth(), 2) << c.route;
        EXPECT_EQ(navigator->topName(), QString::fromLatin1(c.route));
        ASSERT_TRUE(navigator->pop());
        drainEvents();
        EXPECT_TRUE(navigator->isOnTop(center));
        EXPECT_EQ(center->entries().size(), 3);
    }
    // Over the three rounds each factory ran exactly once. The privacy page comes from neither of
    // them, and opening it does not visit a website.
    EXPECT_EQ(opened->appUpdates, 1);
    EXPECT_EQ(opened->discoverySettings, 1);
    EXPECT_TRUE(opened->addresses.isEmpty());
}

TEST_F(UserCenterTest, AnEntryUnderAnotherPageOpensNothing)
{
    navigator->push(QStringLiteral("/other"), new QWidget);
    // A covered entry cannot be clicked, so open() is called directly. The depth stays at 2, the
    // centre and the page above it, and the factory is not run.
    center->open(UserCenterPage::Entry::appUpdates);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(opened->appUpdates, 0);
}

TEST_F(UserCenterTest, PrivacyPageShowsThreeSectionsAndLinksToThePolicy)
{
    QTest::mouseClick(center->entries()[0], Qt::LeftButton);
    drainEvents();
    // The cast gives null if another kind of page is on top, and the assertion then stops before
    // it is used.
    auto* privacy = qobject_cast<PrivacyAgreementPage*>(navigator->topPage());
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(privacy->title(), QStringLiteral("Privacy and permissions"));
    ASSERT_EQ(privacy->sections().size(), 3);
    EXPECT_EQ(privacy->sections()[0]->heading()->text(), QStringLiteral("Your data stays on your device"));
    EXPECT_EQ(privacy->sections()[1]->heading()->text(),
              QStringLiteral("You choose which permissions to grant"));
    EXPECT_EQ(privacy->sections()[2]->heading()->text(),
              QStringLiteral("When Velk connects to other services"));
    EXPECT_TRUE(privacy->paragraphs()[0]->text().startsWith(QStringLiteral("Velk runs on your device")));
    EXPECT_TRUE(privacy->paragraphs()[2]->text().endsWith(
        QStringLiteral("the Velk release site or your app store.")));
    EXPECT_EQ(privacy->policyLink()->linkText(), QStringLiteral("Read the online privacy policy"));

    // The link goes through the openWebsite service handed to the centre, so the address is
    // recorded and no browser starts.
    QTest::mouseClick(privacy->policyLink(), Qt::LeftButton);
    ASSERT_EQ(opened->addresses.size(), 1);
    const QUrl address = opened->addresses.first();
    EXPECT_EQ(address.scheme(), QStringLiteral("https"));
    // The host only has to be present, while scheme, path and fragment are fixed, so the site can
    // move to another host without changing this test.
    EXPECT_FALSE(address.host().isEmpty());
    EXPECT_EQ(address.path(), QStringLiteral("/velk.html"));
    EXPECT_EQ(address.fragment(), QStringLiteral("privacy"));
    EXPECT_TRUE(address.isValid());
}

} // namespace
} // namespace velk
