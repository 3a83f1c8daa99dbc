/*
 * Builds a zodiac reading from fixed bilingual texts without randomness: hashes of the edition,
 * sign, period and date pick one reflection per theme and one action, so equal inputs give equal
 * readings. ZodiacReading::editorial makes the choice, encode writes it as JSON, and cached,
 * called on an existing reading, checks stored JSON against that reading's dateKey and returns a
 * reading with the stored wording. The order of the tables matters throughout, because signs and
 * themes serve as array indexes.
 */
#include "features/wisdom/domain/zodiac.h"

#include "core/json/json_value.h"
#include "features/wisdom/domain/wisdom_content.h"
#include "features/wisdom/domain/wisdom_theme.h"

#include <QRegularExpression>
#include <iterator>

namespace velk {

namespace {

// One sign's texts as plain literals, which lets the table be constexpr; QString values are made
// from them on request.
struct ZodiacSignTexts {
    const char* name;
    const char* titleEn;
    const char* titleZh;
    const char* promptEn;
    const char* promptZh;
};

// Indexed by the ZodiacSign value, so a row's position decides its sign: the last row, index 11,
// answers for pisces.
constexpr ZodiacSignTexts zodiacSignTexts[] = {
    {"aries", "Aries", "白羊座", "Let courage start small.", "让勇气从一件小事开始。"},
    {"taurus", "Taurus", "金牛座", "Give steady effort time to work.", "给踏实的努力一点发芽的时间。"},
    {"gemini", "Gemini", "双子座", "Follow one thread of curiosity.", "顺着一个好奇的问题走深一点。"},
    {"cancer", "Cancer", "巨蟹座", "Make room for what feels safe and honest.", "给安心与诚实留一点空间。"},
    {"leo", "Leo", "狮子座", "Share credit as readily as you share enthusiasm.", "分享热情，也分享认可。"},
    {"virgo", "Virgo", "处女座", "Let care show in one helpful detail.", "把用心放进一个有帮助的细节。"},
    {"libra", "Libra", "天秤座", "Include your own needs when looking for balance.",
     "寻找平衡时，也把自己的需要考虑进去。"},
    {"scorpio", "Scorpio", "天蝎座", "Use your attention where trust is growing.",
     "把专注留给正在建立的信任。"},
    {"sagittarius", "Sagittarius", "射手座", "Leave a little space for discovery.", "给新的发现留一点余地。"},
    {"capricorn", "Capricorn", "摩羯座", "Build a pace you can keep.", "找到一个可以长期坚持的节奏。"},
    {"aquarius", "Aquarius", "水瓶座", "Make one unusual idea easy to try.",
     "把一个新鲜的想法变成容易尝试的小事。"},
    {"pisces", "Pisces", "双鱼座", "Give imagination a practical next step.",
     "给想象力配上一个可做的下一步。"},
};
// Catches a missing or surplus row but not two rows swapped; the order has to be kept by hand.
static_assert(std::size(zodiacSignTexts) == std::size_t(ZodiacSign::pisces) + 1,
              "one row per sign, in member order");

const ZodiacSignTexts& zodiacTextsOf(ZodiacSign sign)
{
    // There is no range check here: the sign must be a real member, 0 to 11. zodiacSignAt yields
    // only such values.
    return zodiacSignTexts[static_cast<std::size_t>(sign)];
}

BilingualText zodiacPair(const char* en, const char* zh)
{
    // The Chinese characters take several bytes each in UTF-8; decoding them as Latin-1 would turn
    // each byte into a character of its own.
    return {QString::fromUtf8(en), QString::fromUtf8(zh)};
}

// Four reflections per theme, in theme order.
const std::array<std::array<BilingualText, 4>, 6>& zodiacLibrary()
{
    // The outer index is the position in allWisdomThemes, so the groups must run work, money,
    // love, people, study, life. Reordering entries inside a group changes which text a given seed
    // selects. The group size of 4 is repeated as the modulus in editorial, so the two must change
    // together.
    static const std::array<std::array<BilingualText, 4>, 6> library{{
        {zodiacPair("A clear definition of done can take pressure off a busy task.",
                    "先弄清做到什么程度算完成，忙碌的任务也会轻一些。"),
         zodiacPair("Make the handoff easy for the person who takes over next.",
                    "把交接说清楚，为接手的同事省下一次猜测。"),
         zodiacPair("An unfinished idea may deserve a ten-minute trial.",
                    "有个想法还未成形？给它十分钟的试验时间。"),
         zodiacPair("Ask what matters most before trying to give everything equal attention.",
                    "先问清哪件事最重要，再分配注意力。")},
        {zodiacPair("Notice one purchase that reliably makes daily life easier.",
                    "留意一笔确实让日常更轻松的开销。"),
         zodiacPair("For a new expense, check how it fits your existing commitments.",
                    "遇到新开支，先看看它与已有支出是否相容。"),
         zodiacPair("A budget can include small pleasures that are worth keeping.",
                    "预算里也可以为值得保留的小快乐留个位置。"),
         zodiacPair("Give an optional purchase time to settle before deciding.",
                    "可买可不买的东西，不妨过一阵再决定。")},
        {zodiacPair("A specific thank-you can make an ordinary moment feel seen.",
                    "一句具体的感谢，会让平常的时刻被看见。"),
         zodiacPair("A small promise kept often feels warmer than a grand gesture.",
                    "兑现一个小约定，也能带来踏实的温暖。"),
         zodiacPair("Start a difficult conversation with how you feel and what you need.",
                    "面对不好开口的话题，可以从自己的感受和需要说起。"),
         zodiacPair("Give yourself the same patient attention you offer someone you love.",
                    "把给所爱之人的耐心，也分一点给自己。")},
        {zodiacPair("Invite a quieter person to speak, and give them time to answer.",
                    "邀请安静的伙伴说说想法，也给对方一点回应的时间。"),
         zodiacPair("Clarify an assumption before letting it color the conversation.",
                    "别急着从猜测出发，先把疑问轻轻问清。"),
         zodiacPair("A gentle boundary can help a friendship stay generous.",
                    "温和地说清边界，能让友谊更自在。"),
         zodiacPair("A short check-in can matter even when you have little news to share.",
                    "即使没有新鲜事，一句简单的问候也有分量。")},
        {zodiacPair("Try recalling the main point before opening your notes again.",
                    "再翻笔记之前，先试着回想最重要的内容。"),
         zodiacPair("An example from your own life can make an abstract idea memorable.",
                    "用自己的生活举个例子，抽象概念就容易记住。"),
         zodiacPair("The question you keep avoiding is a good candidate for focused practice.",
                    "那个总想跳过的问题，值得单独练习一次。"),
         zodiacPair("Explain one idea in plain language to find out where you are still unsure.",
                    "试着用白话解释一个概念，看看哪里还不太确定。")},
        {zodiacPair("Prepare one thing now that your future self will be glad to find.",
                    "现在准备好一件小事，让之后的自己轻松一点。"),
         zodiacPair("An unclaimed stretch of time is a good place to pause.",
                    "留出一小段不用安排的时间，安静歇一会儿。"),
         zodiacPair("Give one familiar routine your full attention, even briefly.",
                    "挑一件熟悉的小事，短短片刻也可以专心做完。"),
         zodiacPair("A change of setting can make a familiar day feel gentler.",
                    "换个角落待一会儿，熟悉的一天也能多一点松快。")},
    }};
    return library;
}

// Two actions per theme, in theme order.
const std::array<std::array<BilingualText, 2>, 6>& zodiacActions()
{
    // The outer index is the focus theme and the inner one the action seed modulo 2; a third
    // action per theme would need that modulus raised as well.
    static const std::array<std::array<BilingualText, 2>, 6> actions{{
        {zodiacPair("Write one sentence describing the outcome you want.", "用一句话写下想达成的结果。"),
         zodiacPair("Set a short, uninterrupted block for your first task.",
                    "给手头第一件事留一段不被打扰的时间。")},
        {zodiacPair("Review one repeating expense.", "看看一笔定期支出是否还值得保留。"),
         zodiacPair("Write down one purchase you are glad you made.", "写下一笔让自己满意的消费。")},
        {zodiacPair("Name one thing you appreciate about someone.", "说出一件你欣赏对方的小事。"),
         zodiacPair("Plan one small, undistracted moment together.", "安排一小段专心相处的时间。")},
        {zodiacPair("Send a short message to someone you have been thinking about.",
                    "给惦记的人发一句简短的问候。"),
         zodiacPair("Ask an open question and listen through the answer.",
                    "问一个开放的问题，耐心听完对方的回答。")},
        {zodiacPair("Recall three ideas from your last session.", "回想上次学习的三个要点。"),
         zodiacPair("Turn one unclear point into a specific question.",
                    "把一个没弄懂的地方写成具体的问题。")},
        {zodiacPair("Choose a quiet moment to step outside or look out a window.",
                    "找个安静时刻走到户外，或看看窗外。"),
         zodiacPair("Make one surface a little easier to use.", "随手整理一处台面，让它更好用。")},
    }};
    return actions;
}

// Reads one [English, Chinese] array as encode writes it, the reverse of the order in the hexagram
// table.
std::optional<BilingualText> storedZodiacPair(const JsonValue& value)
{
    if (!value.isArray() || value.size() != 2)
        return std::nullopt;
    const auto en = value.at(0).asString();
    const auto zh = value.at(1).asString();
    // An empty half is refused like a missing one, so a restored text has characters in both
    // languages.
    if (!en || !zh || en->isEmpty() || zh->isEmpty())
        return std::nullopt;
    return BilingualText{*en, *zh};
}

} // namespace

QString zodiacSignName(ZodiacSign sign)
{
    // The name goes into both the seeds and the stored keys: renaming a sign changes its readings
    // and makes its cached entries fail the key check.
    return QString::fromLatin1(zodiacTextsOf(sign).name);
}

BilingualText zodiacSignTitle(ZodiacSign sign)
{
    return zodiacPair(zodiacTextsOf(sign).titleEn, zodiacTextsOf(sign).titleZh);
}

BilingualText zodiacSignPrompt(ZodiacSign sign)
{
    return zodiacPair(zodiacTextsOf(sign).promptEn, zodiacTextsOf(sign).promptZh);
}

ZodiacSign zodiacSignAt(int index)
{
    // The remainder of a negative int is negative in C++, hence the second step: -1 gives -1, then
    // 11, which is pisces, while 25 gives 1, then 13, then 1, taurus. Reducing before adding 12
    // also keeps the sum from overflowing for large indexes.
    return static_cast<ZodiacSign>(((index % 12) + 12) % 12);
}

QString zodiacPeriodName(ZodiacPeriod period)
{
    return period == ZodiacPeriod::daily ? QStringLiteral("daily") : QStringLiteral("weekly");
}

// Stores the date as given, so callers pass one that is already the period's anchor, as editorial
// does.
ZodiacReading::ZodiacReading(ZodiacSign sign, QDate date, ZodiacPeriod period, QString edition,
                             BilingualText action, std::array<BilingualText, 6> texts)
    : m_sign(sign), m_date(date), m_period(period), m_edition(std::move(edition)),
      m_action(std::move(action)), m_texts(std::move(texts))
{
}

ZodiacReading ZodiacReading::editorial(ZodiacSign sign, QDate date, ZodiacPeriod period)
{
    // A weekly reading is tied to its Monday: Friday 2025-03-07 becomes 2025-03-03, so any day of
    // that week yields the same seeds and the same key.
    const QDate anchor = period == ZodiacPeriod::daily ? date : weekStart(date);
    // The common start of the seed texts, edition/sign/period/date, for example ending in
    // "/aries/weekly/2025-03-03". As the edition is part of it, a new edition reshuffles the
    // choices even where the texts stay the same.
    const QString base = currentEdition() + QLatin1Char('/') + zodiacSignName(sign) + QLatin1Char('/') +
                         zodiacPeriodName(period) + QLatin1Char('/') + calendarKey(anchor);
    // The focus theme only picks the list the action comes from. FNV-1a modulo 2 and 4 sees only
    // the low bits, so not every combination occurs; every device gives the same one.
    const std::size_t focus = editorialSeed(base + QStringLiteral("/focus")) % 6;
    // The suffixes "/focus" and "/action" differ from the theme names used below, so no two picks
    // hash the same text.
    const std::size_t actionIndex = editorialSeed(base + QStringLiteral("/action")) % 2;
    std::array<BilingualText, 6> texts;
    for (std::size_t i = 0; i < allWisdomThemes.size(); ++i) {
        const QString theme = wisdomThemeName(allWisdomThemes[i]);
        // The same i selects the theme name for the seed and the group in the library, which holds
        // only while both follow allWisdomThemes. The unsigned hash modulo 4 stays within 0 to 3.
        texts[i] = zodiacLibrary()[i][editorialSeed(base + QLatin1Char('/') + theme) % 4];
    }
    // Passes the anchor on instead of the requested date, so dateKey agrees with the date that
    // went into the seeds.
    return ZodiacReading(sign, anchor, period, currentEdition(), zodiacActions()[focus][actionIndex], texts);
}

QString ZodiacReading::dateKey() const
{
    // The edition is left out of the key, so an entry saved under another edition still matches
    // the same sign, period and date.
    return zodiacSignName(m_sign) + QLatin1Char('/') + zodiacPeriodName(m_period) + QLatin1Char('/') +
           calendarKey(m_date);
}

QString ZodiacReading::encode() const
{
    std::vector<JsonValue> texts;
    // The action takes index 0 and the six themes follow in order at 1 to 6; cached relies on
    // these positions and on the total of 7.
    texts.push_back(JsonValue::array({m_action.en, m_action.zh}));
    for (const BilingualText& text : m_texts)
        texts.push_back(JsonValue::array({text.en, text.zh}));
    return JsonValue::object({{QStringLiteral("dateKey"), dateKey()},
                              {QStringLiteral("edition"), m_edition},
                              {QStringLiteral("texts"), JsonValue::array(std::move(texts))}})
        .toCompactString();
}

// Takes sign, date and period from this reading and only the edition and texts from the stored
// JSON. An entry from another edition thus keeps its own wording and edition name. Absent text,
// failed parsing or a single bad field gives none for the whole entry; nothing is partly restored.
std::optional<ZodiacReading> ZodiacReading::cached(const std::optional<QString>& text) const
{
    if (!text)
        return std::nullopt;
    const auto value = JsonValue::parse(*text);
    if (!value || !value->isObject())
        return std::nullopt;
    const auto storedKey = (*value)["dateKey"].asString();
    const auto edition = (*value)["edition"].asString();
    const JsonValue& storedTexts = (*value)["texts"];
    // An absent dateKey compares unequal to a string, so it is refused along with a key for
    // another sign, period or date.
    if (storedKey != dateKey() || !edition || !storedTexts.isArray())
        return std::nullopt;
    // ASCII digits only, and no line feed slipping past the end.
    static const QRegularExpression editionPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("velk-zodiac-editorial-[0-9]+")));
    // The size is settled before the fixed indexes 0 to 6 are read below.
    if (!editionPattern.match(*edition).hasMatch() || storedTexts.size() != 7)
        return std::nullopt;
    const auto action = storedZodiacPair(storedTexts.at(0));
    if (!action)
        return std::nullopt;
    std::array<BilingualText, 6> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Shifted by one because the action sits at index 0: theme 0 reads element 1, and theme 5
        // reads element 6.
        const auto pair = storedZodiacPair(storedTexts.at(qsizetype(i) + 1));
        if (!pair)
            return std::nullopt;
        texts[i] = *pair;
    }
    return ZodiacReading(m_sign, m_date, m_period, *edition, *action, texts);
}

} // namespace velk
