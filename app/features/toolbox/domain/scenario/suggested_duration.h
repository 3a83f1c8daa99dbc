#pragma once

#include <QStringView>

#include <chrono>

namespace velk {

// The countdown length a note asks for: the first "<digits> <unit>" in it ("20 mins", "3分钟",
// "90 secs"), read from its last four digits, when that is more than nothing and at most a day;
// otherwise `fallback` (the countdown's current length).
std::chrono::microseconds suggestedDuration(QStringView note, std::chrono::microseconds fallback);

} // namespace velk
