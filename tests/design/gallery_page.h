/*
 * Builds one tall page of widgets in code and turns it into an image. `buildGalleryPage` stacks
 * rows of components in a single column and returns the page without a parent, so the caller owns
 * it and deleting it frees the widgets below it. The small helpers before it supply labels and
 * cards whose styles are set in `onThemeChanged` callbacks, and the sample of outside text a
 * caller can pass in. `renderGalleryPage` takes the finished page, sizes and shows it, and lets
 * events run before it grabs the picture. A QApplication has to exist, and theme and layout
 * direction are best set before the page is built.
 */
#pragma once

// One page of every shared component, for the design gallery's check and its pictures.

#include "core/design/app_button_styles.h"
#include "core/design/app_icons.h"
#include "core/design/app_layout.h"
#include "core/design/app_typography.h"
#include "core/design/theme_context.h"
#include "core/localization/localization.h"
#include "core/widgets/app_dropdown.h"
#include "core/widgets/app_empty_state.h"
#include "core/widgets/app_heading.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text_link.h"
#include "core/widgets/app_text_section.h"
#include "core/widgets/bottom_sheet.h"
#include "core/widgets/collapsible_section.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/filter_chip.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/limited_line_edit.h"
#include "core/widgets/persistent_message_bar.h"
#include "core/widgets/responsive_masonry.h"
#include "features/settings/presentation/language_button.h"
#include "features/settings/presentation/theme_button.h"
#include "features/toolbox/domain/dashboard_tool.h"
#include "features/toolbox/presentation/shared/dashboard_palette.h"
#include "features/toolbox/presentation/shared/tool_accent.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace velk::test {

inline ElidedLabel* gallerySupportingText(const QString& text, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    // The style is looked up inside the callback, so each run reads the theme that holds for the
    // label at that moment instead of one captured when the label was made.
    onThemeChanged(label,
                   [label] { label->setTextStyle(AppTypography::supportingText(ThemeContext::of(label))); });
    return label;
}

// A framed card: a glyph in the category's accent beside a heading, with the body text below.
// `extraLines` only lengthens the text, which gives cards of different heights for the masonry; 0
// leaves `body` alone.
inline QFrame* galleryCard(const QString& title, const QString& body, AppIcon icon, ToolCategory category,
                           int extraLines, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    // A dynamic property that a Qt style sheet can select on. It is set before the card is first
    // shown, because Qt does not restyle a widget by itself when such a property changes later.
    frame->setProperty("appCard", "true");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* glyph = new IconView(icon, 24, frame);
    onThemeChanged(
        glyph, [glyph, category] { glyph->setColor(toolAccent(ThemeContext::of(glyph).scheme, category)); });
    header->addWidget(glyph);
    // The stretch of 1 gives the heading all the width the glyph leaves.
    header->addWidget(new AppHeading(title, 3, 1, frame), 1);
    layout->addLayout(header);
    QString text = body;
    for (int i = 0; i < extraLines; ++i)
        text += QStringLiteral("\nLine %1 of the card's content.").arg(i + 2);
    layout->addWidget(gallerySupportingText(text, frame));
    return frame;
}

// Outside text with markup characters, long enough to stop after two lines.
inline QString galleryOutsideText()
{
    // Shown as rich text, the tags would vanish and the name turn bold, so the picture tells
    // whether a label takes the text literally.
    return QStringLiteral("<b>Name from the web</b> & a very long device name that goes on and "
                          "on and on so that it has to stop after two lines with an ellipsis at "
                          "the end of the second line");
}

// The gallery page: headings, text styles, buttons, fields, chips, a collapsible section, the
// toolbox palette over a masonry of cards and an empty state; `userText` stands for outside text.
inline QWidget* buildGalleryPage(const QString& userText)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(page);
    // The insets are those for a width of 760 and stay fixed, whatever width the page is rendered
    // at later.
    const int inset = static_cast<int>(AppLayout::pageInsets(760));
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(16);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new AppHeading(QStringLiteral("Design gallery"), 1, 1, page), 1);
    bar->addWidget(new ThemeButton(
        ThemeMode::dark, [](ThemeMode) {}, page));
    // The gallery test finds this button by its type with `findChild`, so a second LanguageButton
    // on the page would make it unclear which one is tested.
    bar->addWidget(new LanguageButton(
        AppLanguage::system, [](AppLanguage) {}, page));
    auto* disabled = new AppDropdown<int>(
        QStringLiteral("Disabled"), 0, {0}, [](const int&) { return QString(); }, {}, page);
    disabled->setFaceIcon(AppIcon::moreTools);
    bar->addWidget(disabled);
    column->addLayout(bar);

    auto* section = new AppTextSection(QStringLiteral("Text styles"), 2, page);
    section->addWidget(gallerySupportingText(
        QStringLiteral("Supporting text: body medium in the variant colour."), section));
    auto* technical =
        new ElidedLabel(QStringLiteral("Technical 0123456789 · 52.5200° N, 13.4050° E"), section);
    onThemeChanged(technical, [technical] {
        technical->setTextStyle(AppTypography::technicalText(ThemeContext::of(technical)));
    });
    section->addWidget(technical);
    auto* outside = new ElidedLabel(userText, section);
    outside->setMaxLines(2);
    section->addWidget(outside);
    section->addWidget(new AppTextLink(
        QStringLiteral("Search & reference"), [] {}, section));
    column->addWidget(section);

    auto* buttons = new QHBoxLayout;
    // `std::pair{...}` deduces `const char*` from each literal, so names of different lengths
    // still share one element type, which the braced list needs.
    for (const auto& [kind, text] :
         {std::pair{ButtonKind::filled, "Filled"}, std::pair{ButtonKind::tonal, "Tonal"},
          std::pair{ButtonKind::outlined, "Outlined"}, std::pair{ButtonKind::text, "Text"}}) {
        auto* b = new QPushButton(QString::fromLatin1(text), page);
        AppButtonStyles::setKind(b, kind);
        buttons->addWidget(b);
    }
    auto* off = new QPushButton(QStringLiteral("Disabled"), page);
    off->setEnabled(false);
    buttons->addWidget(off);
    // Takes the spare width, so the buttons keep their own size at the leading edge, which is the
    // right one in a right-to-left layout.
    buttons->addStretch();
    column->addLayout(buttons);

    auto* fields = new QHBoxLayout;
    auto* edit = new QLineEdit(page);
    edit->setPlaceholderText(QStringLiteral("Outlined text field"));
    fields->addWidget(edit);
    auto* check = new QCheckBox(QStringLiteral("Check box"), page);
    check->setChecked(true);
    fields->addWidget(check);
    auto* on = new AppSwitch(page);
    on->setChecked(true);
    fields->addWidget(on);
    fields->addWidget(new AppSwitch(page));
    column->addLayout(fields);

    auto* limited = new LimitedLineEdit(40, TextLimitUnit::graphemes, page);
    // 24 graphemes of the 40 allowed, so the field is shown partly filled, below its limit.
    limited->setText(QStringLiteral("Limited to 40 characters"));
    column->addWidget(limited);
    TextCounter::attach(limited);

    auto* chips = new QWidget(page);
    auto* flow = new FlowLayout(chips);
    for (const char* text : {"All tools", "Favorites", "Recently used", "Calculation", "Time", "Text",
                             "Personal", "Random", "Device", "Wisdom"}) {
        auto* chip = new FilterChip(QString::fromLatin1(text), chips);
        // QByteArray compares the characters; `==` on two plain `const char*` would compare
        // addresses. Only the first chip matches and starts checked.
        chip->setChecked(QByteArray(text) == "All tools");
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    auto* more = new ElidedLabel(QStringLiteral("Folded content shows under the header when expanded."));
    column->addWidget(new CollapsibleSection(QStringLiteral("Collapsible section"), more, true, page));

    // The toolbox palette over a masonry of cards.
    auto* toolbox = new QWidget(page);
    // Called before the children are made, so they are created under a parent that is already
    // scoped.
    DashboardPalette::scope(toolbox);
    auto* toolboxColumn = new QVBoxLayout(toolbox);
    toolboxColumn->setContentsMargins(12, 12, 12, 12);
    toolboxColumn->addWidget(new AppHeading(QStringLiteral("Toolbox palette and masonry"), 2, 0, toolbox));
    auto* toolboxEdit = new QLineEdit(toolbox);
    toolboxEdit->setPlaceholderText(QStringLiteral("Filled text field"));
    toolboxColumn->addWidget(toolboxEdit);
    auto* grid = new QWidget(toolbox);
    auto* masonry = new ResponsiveMasonry(200, 3, 12, grid);
    // The titles are numbered in the order the cards are added, so the picture shows where the
    // masonry puts each one. Extra lines of 2, 0, 1, 0 and 3 give texts of 3, 1, 2, 1 and 4 lines
    // before wrapping, hence uneven heights.
    masonry->addWidget(galleryCard(QStringLiteral("1 Calculator"), QStringLiteral("Calculation accent"),
                                   AppIcon::toolCalculator, ToolCategory::calculation, 2, grid));
    masonry->addWidget(galleryCard(QStringLiteral("2 Stopwatch"), QStringLiteral("Time accent"),
                                   AppIcon::toolStopwatch, ToolCategory::time, 0, grid));
    masonry->addWidget(galleryCard(QStringLiteral("3 Text tools"), QStringLiteral("Text accent"),
                                   AppIcon::toolText, ToolCategory::text, 1, grid));
    masonry->addWidget(galleryCard(QStringLiteral("4 Dice roller"), QStringLiteral("Random accent"),
                                   AppIcon::toolDice, ToolCategory::random, 0, grid));
    masonry->addWidget(galleryCard(QStringLiteral("5 Bluetooth signal finder"),
                                   QStringLiteral("Device accent"), AppIcon::toolBluetoothFinder,
                                   ToolCategory::device, 3, grid));
    toolboxColumn->addWidget(grid);
    column->addWidget(toolbox);

    auto* empty =
        new AppEmptyState(AppIcon::empty, QStringLiteral("Nothing saved yet. Results you keep appear here."),
                          new QPushButton(QStringLiteral("Open a tool")), page);
    column->addWidget(empty);
    // Takes any height left over, so the components above are not spread apart.
    column->addStretch();
    return page;
}

// Shows the page `width` wide at the height its content asks for and grabs it.
inline QImage renderGalleryPage(QWidget* page, int width)
{
    // A first size only: `heightForWidth` is -1 when the layout's height does not depend on its
    // width, and then the size hint stands in.
    page->resize(width,
                 page->heightForWidth(width) > 0 ? page->heightForWidth(width) : page->sizeHint().height());
    page->show();
    QApplication::processEvents();
    // Once shown, the widgets are styled and their hints can differ from the first ones, so the
    // height is taken again. The larger value wins: a hint of 1800 against -1 from a layout
    // without height for width gives 1800. The page must have a layout, as it is used unchecked.
    page->resize(width, std::max(page->sizeHint().height(), page->layout()->totalHeightForWidth(width)));
    QApplication::processEvents();
    // The events before this let the new size reach the children. The image is in device pixels:
    // at a pixel ratio of 2, a width of 760 gives 1520.
    return page->grab().toImage();
}

} // namespace velk::test
