/*
 * Builds one panel around a body label and a trailing button, then checks its parts, their
 * parents, the laid-out order and a title change.
 */
#include "core/design/theme_context.h"
#include "core/widgets/app_heading.h"
#include "features/toolbox/presentation/shared/mode_glyph.h"
#include "features/toolbox/presentation/shared/mode_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

namespace velk::test {
namespace {

TEST(ModePanel, HoldsTitleBodyAndTrailingControls)
{
    // Both widgets start without a parent, so the panel has to adopt them; the parent checks below
    // depend on that.
    auto* body = new QLabel(u"body"_qs);
    auto* more = new QToolButton;
    ModePanel panel(AppIcon::openInNew, u"Road trip budget"_qs, body, {more});
    EXPECT_EQ(panel.heading()->text(), u"Road trip budget"_qs);
    EXPECT_EQ(panel.heading()->level(), 2);
    EXPECT_EQ(body->parentWidget(), &panel);
    EXPECT_EQ(more->parentWidget(), &panel);
    EXPECT_EQ(panel.glyph()->color(), ThemeContext::of(&panel).scheme.primary);

    panel.resize(360, 200);
    panel.show();
    // Header row: glyph first, trailing control last, body below both.
    EXPECT_LT(panel.glyph()->geometry().left(), more->geometry().left());
    EXPECT_GT(body->geometry().top(), panel.glyph()->geometry().bottom());

    // Markup in a title must come back from the heading as plain characters.
    panel.setTitle(u"<b>Zone</b>"_qs);
    EXPECT_EQ(panel.heading()->text(), u"<b>Zone</b>"_qs);
}

} // namespace
} // namespace velk::test
