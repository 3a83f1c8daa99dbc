/*
 * Stateless arithmetic that divides the conversation area between composer and messages: the two
 * minimums are worked out first and then passed into the maximum, the height and the drag result.
 */
#include "features/assistant/presentation/composer_heights.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace velk::composerHeights {

int minimumInputHeight(const TextTheme& text, bool hasAttachments)
{
    const int lines = int(std::ceil(text.bodyLarge.lineHeight() * 2));
    return lines + kChrome + (hasAttachments ? kAttachmentStrip : 0);
}

int minimumDisplayHeight(double areaHeight, int least, const TextTheme& text, bool hasNotice)
{
    const int line = int(std::ceil(text.titleMedium.lineHeight()));
    const bool shortArea = areaHeight < least + kBottomGap + kNoticeFloor;
    const int floor = !hasNotice && shortArea ? kShortFloor : kNoticeFloor;
    return std::max(line, floor);
}

double maximumHeight(double areaHeight, int least, int minimumDisplay)
{
    // On a short area the least height wins, which also keeps the upper bound of the clamps below
    // from falling under the lower one.
    return std::max<double>(least, areaHeight - kBottomGap - minimumDisplay);
}

double height(double areaHeight, int least, int minimumDisplay, std::optional<double> fraction)
{
    if (!fraction)
        return least;
    const double most = maximumHeight(areaHeight, least, minimumDisplay);
    return std::clamp((areaHeight - kBottomGap) * *fraction, double(least), most);
}

Resized resize(double present, double delta, double areaHeight, int least, int minimumDisplay)
{
    const double most = maximumHeight(areaHeight, least, minimumDisplay);
    Resized result;
    result.height = std::clamp(present + delta, double(least), most);
    const double room = areaHeight - kBottomGap;
    // With least 136, minimum display 112 and area 508, dragging 200 by 50 gives 250 and a
    // fraction of 250 / 500 = 0.5.
    if (result.height != least && room > 0)
        result.fraction = result.height / room;
    return result;
}

} // namespace velk::composerHeights
