#pragma once

#include "core/design/app_typography.h"

#include <optional>

namespace velk {

// The composer's height rules. H is the conversation area's height; the composer floats 8 above
// its bottom edge, so the conversation and the composer share H − 8.
namespace composerHeights {

// Handle 24, field padding 16 and the toolbar 48 around two lines of the field.
inline constexpr int kChrome = 88;
// The attachment strip: 64 high with 8 around it.
inline constexpr int kAttachmentStrip = 80;
inline constexpr int kBottomGap = 8;
// The room a chat notice always keeps above the composer.
inline constexpr int kNoticeFloor = 112;
// The least room for the conversation on a short window without a notice.
inline constexpr int kShortFloor = 48;

// Two lines of the large body text, plus the chrome, plus the strip while attachments wait.
int minimumInputHeight(const TextTheme& text, bool hasAttachments);
// One line of the medium title, but at least 112; at least 48 only on a short window without a
// notice (H below least + 8 + 112).
int minimumDisplayHeight(double areaHeight, int least, const TextTheme& text, bool hasNotice);
// The most the composer may take: the rest once the conversation keeps its minimum.
double maximumHeight(double areaHeight, int least, int minimumDisplay);
// Least high until the user dragged; then its share of H − 8, within [least, most].
double height(double areaHeight, int least, int minimumDisplay, std::optional<double> fraction);

struct Resized {
    double height = 0;
    // None once the composer is back at its least height, so it follows that height again.
    std::optional<double> fraction;
};
Resized resize(double present, double delta, double areaHeight, int least, int minimumDisplay);

} // namespace composerHeights
} // namespace velk
