/*
 * Keeps one fixed table with a row per tool and answers the tool questions from it: name,
 * category, search terms and argument names. A tool's enum value is its row index, so lookups by
 * tool are plain indexing, while lookups by text scan the name column. Text and JSON inputs end in
 * that one scan, which gives none for an unknown name. The remaining functions work on use counts,
 * ranking tools and adding counts without overflow.
 */
#include "features/toolbox/domain/dashboard_tool.h"

#include "core/json/json_value.h"

#include <algorithm>
#include <array>
#include <limits>

namespace velk {

namespace {

// One table row. The text lists are stored here once, and the accessors below hand out references
// to them.
struct ToolEntry {
    DashboardTool tool;
    // Written out by toolName and matched by toolFromId, so after a rename the names already
    // stored resolve to none.
    const char* name;
    ToolCategory category;
    // Also decides toolAiEnabled: an empty list keeps the tool from the assistant.
    QStringList required;
    QStringList optional;
    QStringList keywords;
};

// Built on the first call and kept for the rest of the run, which keeps the returned references
// valid. The compiler checks the number of rows but not their order: rows must follow the
// declaration order of DashboardTool, or entry returns another tool's data.
const std::array<ToolEntry, dashboardToolCount>& toolTable()
{
    using T = DashboardTool;
    using C = ToolCategory;
    // Sized by its rows: a row left out fails to compile instead of leaving a blank entry.
    static const auto table = std::to_array<ToolEntry>({
        {T::calculator,
         "calculator",
         C::calculation,
         {u"expression"_qs},
         {},
         {u"math"_qs, u"arithmetic"_qs, u"scientific calculator"_qs, u"trigonometry"_qs, u"logarithm"_qs,
          u"算式"_qs, u"算数"_qs, u"加减乘除"_qs, u"加減乘除"_qs, u"科学计算"_qs, u"科學計算"_qs,
          u"三角函数"_qs, u"三角函數"_qs}},
        {T::converter,
         "converter",
         C::calculation,
         {u"value"_qs, u"from"_qs, u"to"_qs},
         {},
         {u"unit"_qs, u"length"_qs, u"miles"_qs, u"meters"_qs, u"公里"_qs, u"英里"_qs, u"公尺"_qs, u"长度"_qs,
          u"長度"_qs}},
        {T::countdown,
         "countdown",
         C::time,
         {},
         {},
         {u"timer"_qs, u"alarm"_qs, u"计时"_qs, u"提醒"_qs, u"倒數"_qs, u"計時"_qs}},
        {T::notes,
         "notes",
         C::personal,
         {u"text"_qs},
         {},
         {u"memo"_qs, u"write"_qs, u"笔记"_qs, u"筆記"_qs, u"记录"_qs, u"記錄"_qs}},
        {T::dice,
         "dice",
         C::random,
         {u"expression"_qs},
         {},
         {u"roll"_qs, u"d4"_qs, u"d6"_qs, u"d8"_qs, u"d10"_qs, u"d12"_qs, u"d20"_qs, u"d100"_qs, u"骰子"_qs,
          u"色子"_qs, u"跑团"_qs, u"跑團"_qs, u"掷骰"_qs, u"擲骰"_qs, u"桌游"_qs, u"桌遊"_qs}},
        {T::dateDifference,
         "dateDifference",
         C::time,
         {u"start"_qs, u"end"_qs},
         {},
         {u"difference"_qs, u"days"_qs, u"calendar"_qs, u"日期计算"_qs, u"相隔"_qs, u"差几天"_qs,
          u"差幾天"_qs, u"天数"_qs, u"天數"_qs}},
        {T::stopwatch,
         "stopwatch",
         C::time,
         {},
         {},
         {u"elapsed"_qs, u"timer"_qs, u"laps"_qs, u"秒表"_qs, u"計時"_qs, u"计次"_qs, u"計次"_qs}},
        {T::text,
         "text",
         C::text,
         {u"text"_qs, u"operation"_qs},
         {},
         {u"deduplicate"_qs, u"sort"_qs, u"trim"_qs, u"word count"_qs, u"去重"_qs, u"字数"_qs, u"字數"_qs,
          u"排序"_qs, u"空格"_qs}},
        {T::json,
         "json",
         C::text,
         {u"text"_qs, u"operation"_qs},
         {},
         {u"format"_qs, u"indent"_qs, u"minify"_qs, u"validate"_qs, u"格式化"_qs, u"压缩"_qs, u"壓縮"_qs}},
        {T::qr,
         "qr",
         C::text,
         {},
         {},
         {u"qr code"_qs, u"barcode"_qs, u"scan"_qs, u"生成码"_qs, u"掃描"_qs, u"扫码"_qs, u"掃碼"_qs}},
        {T::checklist,
         "checklist",
         C::personal,
         {u"items"_qs},
         {u"delaySeconds"_qs},
         {u"todo"_qs, u"tasks"_qs, u"shopping list"_qs, u"待办"_qs, u"待辦"_qs, u"购物"_qs, u"購物"_qs}},
        {T::randomDraw,
         "randomDraw",
         C::random,
         {},
         {},
         {u"draw"_qs, u"pick"_qs, u"names"_qs, u"decision"_qs, u"抉择"_qs, u"抽名字"_qs, u"随机选择"_qs,
          u"隨機選擇"_qs}},
        {T::compass, "compass", C::device, {}, {}, {u"north"_qs, u"bearing"_qs, u"方向"_qs, u"磁北"_qs}},
        {T::level, "level", C::device, {}, {}, {u"tilt"_qs, u"bubble"_qs, u"水平"_qs, u"斜度"_qs}},
        {T::fuel,
         "fuel",
         C::calculation,
         {u"distance"_qs, u"consumption"_qs, u"price"_qs},
         {},
         {u"fuel"_qs, u"gas"_qs, u"trip"_qs, u"travel cost"_qs, u"油费"_qs, u"油費"_qs, u"自驾"_qs,
          u"自駕"_qs, u"耗油"_qs, u"油耗"_qs}},
        {T::worldClock,
         "worldClock",
         C::time,
         {},
         {},
         {u"zone"_qs, u"city"_qs, u"local time"_qs, u"时差"_qs, u"時差"_qs, u"时区"_qs, u"時區"_qs,
          u"世界时间"_qs, u"世界時間"_qs}},
        {T::bluetoothFinder,
         "bluetoothFinder",
         C::device,
         {},
         {},
         {u"bluetooth"_qs, u"ble"_qs, u"rssi"_qs, u"find device"_qs, u"蓝牙"_qs, u"藍牙"_qs, u"寻物"_qs,
          u"尋物"_qs, u"耳机"_qs, u"耳機"_qs}},
        {T::zodiacDaily,
         "zodiacDaily",
         C::wisdom,
         {},
         {},
         {u"zodiac"_qs, u"horoscope"_qs, u"星座"_qs, u"运势"_qs, u"運勢"_qs}},
        {T::dailyFortune,
         "dailyFortune",
         C::wisdom,
         {},
         {},
         {u"fortune sign"_qs, u"daily draw"_qs, u"wisdom sign"_qs, u"每日一签"_qs, u"每日一籤"_qs, u"签文"_qs,
          u"籤文"_qs}},
        {T::ichingDivination,
         "ichingDivination",
         C::wisdom,
         {},
         {},
         {u"i ching"_qs, u"yijing"_qs, u"hexagram"_qs, u"易经"_qs, u"易經"_qs, u"周易"_qs, u"问卦"_qs,
          u"問卦"_qs, u"六爻"_qs}},
    });
    // The return type fixes the length at dashboardToolCount, so a table of another length cannot
    // bind to it.
    return table;
}

// Indexes without a range check, so the value must be a declared enumerator. For example,
// countdown has the value 2 and gets the third row.
const ToolEntry& entry(DashboardTool tool)
{
    return toolTable()[static_cast<std::size_t>(tool)];
}

} // namespace

QString toolCategoryName(ToolCategory category)
{
    switch (category) {
    case ToolCategory::calculation:
        return u"calculation"_qs;
    case ToolCategory::time:
        return u"time"_qs;
    case ToolCategory::text:
        return u"text"_qs;
    case ToolCategory::personal:
        return u"personal"_qs;
    case ToolCategory::random:
        return u"random"_qs;
    case ToolCategory::device:
        return u"device"_qs;
    case ToolCategory::wisdom:
        return u"wisdom"_qs;
    }
    // Reached only by a value that is no declared category; the result is then a null string.
    return {};
}

const std::array<DashboardTool, dashboardToolCount>& allDashboardTools()
{
    // Filled once from the table's tool column, so the listing order is the row order.
    static const std::array<DashboardTool, dashboardToolCount> tools = [] {
        std::array<DashboardTool, dashboardToolCount> all{};
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = toolTable()[i].tool;
        return all;
    }();
    return tools;
}

QString toolName(DashboardTool tool)
{
    return QString::fromLatin1(entry(tool).name);
}

ToolCategory toolCategory(DashboardTool tool)
{
    return entry(tool).category;
}

// The reference points into the static table, so callers may keep it without copying the list.
const QStringList& toolKeywords(DashboardTool tool)
{
    return entry(tool).keywords;
}

const QStringList& toolRequiredArguments(DashboardTool tool)
{
    return entry(tool).required;
}

const QStringList& toolOptionalArguments(DashboardTool tool)
{
    return entry(tool).optional;
}

// Derived from the table rather than stored: fuel has three required arguments and gives true,
// compass has none and gives false.
bool toolAiEnabled(DashboardTool tool)
{
    return !entry(tool).required.isEmpty();
}

// Compares against each row's name in turn, without building a QString per row. "dice" is found,
// while "Dice" and an empty text give none.
std::optional<DashboardTool> toolFromId(QStringView id)
{
    for (const ToolEntry& e : toolTable()) {
        if (id == QLatin1StringView(e.name))
            return e.tool;
    }
    return std::nullopt;
}

std::optional<DashboardTool> toolFromId(const QString& id)
{
    // The explicit view selects the scanning overload; passing the QString on as it is would call
    // this function again.
    return toolFromId(QStringView(id));
}

std::optional<DashboardTool> toolFromId(const JsonValue& value)
{
    return toolFromJson(value);
}

std::optional<DashboardTool> toolFromJson(const JsonValue& value)
{
    // Checked first because the optional from asString is dereferenced below without a test.
    if (!value.isString())
        return std::nullopt;
    return toolFromId(*value.asString());
}

// Duplicates in the list are written as often as they occur, and an empty list gives an empty
// array.
JsonValue toolNamesJson(const QList<DashboardTool>& tools)
{
    JsonValue array = JsonValue::array();
    for (DashboardTool tool : tools)
        array.append(toolName(tool));
    return array;
}

// With converter at 5 and both dice and notes at 3, the result starts converter, notes, dice, and
// then the unused tools from calculator on.
QList<DashboardTool> rankedTools(const ToolUsage& usage)
{
    QList<DashboardTool> tools(allDashboardTools().begin(), allDashboardTools().end());
    // The list starts in declaration order and the sort is stable, which is what settles ties;
    // std::sort could shuffle tools with equal counts.
    std::stable_sort(tools.begin(), tools.end(), [&usage](DashboardTool a, DashboardTool b) {
        // The comparison must stay strict, since the sort requires that equal elements never
        // compare as less. The default of 0 covers tools missing from the map without inserting
        // them.
        return usage.value(a, 0) > usage.value(b, 0);
    });
    return tools;
}

qint64 increasedUseCount(qint64 count)
{
    // Tested before adding, because signed overflow is undefined behaviour.
    if (count >= std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    // A negative count is treated as no use so far, so -5 becomes 1 rather than -4.
    return count < 0 ? 1 : count + 1;
}

qint64 addedUseCounts(qint64 count, qint64 more)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // Negative counts are taken as 0, so -3 and 4 add up to 4. This also keeps the subtraction
    // below from overflowing.
    count = std::max<qint64>(count, 0);
    more = std::max<qint64>(more, 0);
    // Compares with the room left instead of adding first. With count at max - 2 and more at 5,
    // count exceeds max - 5 and the result is max.
    return count > max - more ? max : count + more;
}

} // namespace velk
