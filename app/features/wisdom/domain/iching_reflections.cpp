/*
 * Holds one bilingual reflection for each of the 64 hexagrams and looks them up by King Wen
 * number. The texts are built on first use into a single list that lives as long as the program,
 * and both public functions read that same list. ichingReflection checks the number and then
 * indexes the list, so the position of an entry is its only link to a hexagram. Moving, inserting
 * or removing an entry would attach the texts after it to the wrong hexagrams, and the compiler
 * would not notice.
 */
#include "features/wisdom/domain/iching_reflections.h"

#include "features/wisdom/domain/wisdom_errors.h"

namespace velk {

namespace {

// Advice for today drawn from each hexagram's image; never a prediction.
QList<BilingualText> buildIchingReflections()
{
    // QStringLiteral needs a literal at the place where it is written and cannot take a pointer
    // parameter, so this helper decodes at run time with fromUtf8. That makes the encoding matter:
    // the narrow literals below must reach the program as UTF-8, or the Chinese half of each pair
    // would turn into wrong characters. The decoding cost is paid once, because the finished list
    // is kept.
    const auto t = [](const char* en, const char* zh) {
        return BilingualText{QString::fromUtf8(en), QString::fromUtf8(zh)};
    };
    // Entries stand in King Wen order, starting with hexagram 1, and carry no number of their own.
    // The images help to find the place when editing: the tree that rises a little each season is
    // entry 46, and the well to be tended is entry 48. There must be exactly 64 entries, since
    // ichingReflection accepts numbers up to 64 and nothing here compares the list's size with
    // that limit. In each pair the English text comes first and the Chinese second; swapping them
    // would still compile, because both are plain character pointers.
    return {
        t("Put a good idea into practice when you have the resources to sustain it.",
          "把一个好想法落到实处，也留足能坚持下去的力量。"),
        t("Pay attention to what the situation needs and offer practical support.",
          "看看眼前真正缺什么，再给出具体的支持。"),
        t("A difficult beginning is easier when you gather help and take one step at a time.",
          "开头难时，先找愿意帮忙的人，一步一步来。"),
        t("Ask the question you are unsure about, and let a patient teacher guide your next step.",
          "把没弄懂的问题问出来，让有耐心的人带你走下一步。"),
        t("While you wait for the right moment, eat well, rest, and keep your plans ready.",
          "等待时机的时候，好好吃饭休息，把准备做足。"),
        t("Before a disagreement grows, talk about how it started and look for a fair middle point.",
          "分歧变大之前，先把起因说清楚，找一个公平的中间点。"),
        t("A group works best with clear roles and a leader people trust.",
          "一个团队分工清楚、有值得信任的带头人，才走得稳。"),
        t("Reach out to the people you want to stand beside; closeness grows from honest contact.",
          "主动靠近想同行的人，亲近来自真诚的往来。"),
        t("Small, steady gains are worth keeping even when the bigger result has not arrived.",
          "大结果还没到时，细小而稳定的积累也值得珍惜。"),
        t("In a delicate situation, move with courtesy and watch where you step.",
          "处境微妙时，以礼相待，留心脚下的每一步。"),
        t("When things flow well between people, use the calm to strengthen what connects you.",
          "彼此顺畅的时候，趁着平稳把相互的联系打牢。"),
        t("When communication stalls, keep your own standards and wait for an opening.",
          "沟通受阻时，守住自己的原则，等一个合适的开口。"),
        t("Find the purpose you share with others and build on it openly.",
          "找到与他人共同的目标，从那里坦诚地一起出发。"),
        t("Share what you have generously, and let it serve something good.",
          "把手里的资源大方地分享，让它用在好的地方。"),
        t("Let your work speak quietly and give credit to others.", "让成果安静地说话，也把功劳分给别人。"),
        t("Let real enthusiasm carry others along, and prepare well before you move.",
          "用真诚的热情带动身边的人，行动之前先做好准备。"),
        t("Adapt to the rhythm of the day, and rest when evening comes.",
          "顺着一天的节奏调整自己，到了傍晚就好好休息。"),
        t("Pick one neglected problem and repair it with patience.",
          "找出一个被搁置的问题，耐心地把它修好。"),
        t("Draw near with warmth, and give the people around you steady support.",
          "带着温暖靠近，给身边的人稳定的支持。"),
        t("Step back and observe before you guide others.", "先退一步观察清楚，再去引导别人。"),
        t("Name the obstacle clearly and deal with it directly and fairly.",
          "把障碍说清楚，直接而公正地处理它。"),
        t("Give your work a little care in how it looks, but keep the substance first.",
          "给作品一点用心的修饰，但把内容放在第一位。"),
        t("When something is wearing away, protect the foundation and let the rest go.",
          "有东西在慢慢剥落时，先护住根基，其余的不必强留。"),
        t("Come back to a good habit gently, one small step at a time.",
          "温和地回到一个好习惯，一小步一小步来。"),
        t("Act sincerely and simply, without scheming for a particular outcome.",
          "真诚朴素地去做，不必为某个结果费尽心机。"),
        t("Store up knowledge and strength quietly before you use them.",
          "先安静地积蓄知识和力量，再拿出来使用。"),
        t("Notice what you take in, from food to words, and choose what nourishes you.",
          "留意自己吸收的东西，从饮食到言语，挑选真正滋养你的。"),
        t("When a load feels too heavy, lighten it or find support before it bends you.",
          "担子太重时，在压弯之前先减一点，或找人一起扛。"),
        t("In repeated difficulty, keep hold of one dependable routine or ally.",
          "反复遇到难处时，抓住一个可靠的习惯或一位可以求助的人。"),
        t("Stay close to what gives you clarity, and let your light help others see.",
          "靠近让你清醒的事物，也用自己的光照亮别人。"),
        t("Stay open and receptive; gentle attention moves people more than pressure.",
          "保持开放和虚心，温和的关注比压力更能打动人。"),
        t("Keep a steady direction, and let consistency do its quiet work.",
          "守住一个稳定的方向，让持之以恒慢慢发挥作用。"),
        t("Stepping back at the right moment can protect what matters.",
          "在合适的时候退一步，能护住真正重要的东西。"),
        t("Use your strength with restraint, and do only what is fitting.",
          "有力量时更要克制，只做合乎分寸的事。"),
        t("Let your progress show through clear, honest effort.", "用清楚而诚实的努力，让进步自然显现。"),
        t("In a difficult setting, keep your inner light steady and stay discreet.",
          "环境不顺时，守住内心的光，行事低调一些。"),
        t("Look after the people at home with clear words and consistent actions.",
          "用清楚的话和一贯的行动，照顾好家里的人。"),
        t("Where views differ, look for a few small points of agreement.",
          "意见不同时，先找几处小小的共识。"),
        t("When the way is blocked, pause, look at yourself, and ask for help.",
          "前路受阻时，停下来反省自己，也可以请人帮忙。"),
        t("Once a tension eases, forgive small mistakes and move on lightly.",
          "紧张缓解之后，原谅小的过失，轻装继续前行。"),
        t("Letting go of something unnecessary can make room for what matters.",
          "放下一些不必要的东西，给重要的事腾出空间。"),
        t("When you see a good example, follow it; when you see your own mistake, correct it.",
          "看到好的做法就学，发现自己的错就改。"),
        t("Make a clear decision and state it openly, without harshness.",
          "做一个清楚的决定，坦然说出来，但不必严厉。"),
        t("Notice small influences early and choose which ones to welcome.",
          "及早留意细小的影响，再决定欢迎哪一些。"),
        t("Bring people together around a shared purpose, and prepare for the unexpected.",
          "围绕共同的目标把人聚在一起，也为意外做些准备。"),
        t("Grow step by step, the way a tree rises a little each season.",
          "一步一步成长，就像树每一季都长高一点。"),
        t("When resources run low, stay true to your purpose; say less and do more.",
          "资源吃紧时，守住自己的目标，少说多做。"),
        t("Keep up the sources that nourish you and others, as you would tend a well.",
          "像照料一口井一样，维护滋养你和他人的源头。"),
        t("Make a change when the time is right, and explain it clearly.",
          "时机成熟时做出改变，并把理由讲清楚。"),
        t("Put your abilities to good use in a steady, well-prepared setting.",
          "在稳妥、准备充分的环境里，把才能好好用起来。"),
        t("When something startles you, take a breath, stay composed, and then respond.",
          "受到惊动时，先深呼吸，稳住自己，再作回应。"),
        t("Find a place to stop and give yourself permission to stay still for a moment.",
          "给自己找个停下来的地方，允许片刻的安静。"),
        t("Move forward gradually; steady progress lasts longer than haste.",
          "循序渐进，稳定的进展比匆忙更长久。"),
        t("In a new role, learn the customs first and keep the long term in mind.",
          "进入新角色时，先熟悉规矩，也把长远放在心上。"),
        t("At a full and busy time, enjoy it and make clear, fair decisions.",
          "丰盛忙碌的时候，好好享受，也做出清楚公正的决定。"),
        t("Away from familiar ground, be courteous, careful and lightly packed.",
          "离开熟悉的地方时，待人有礼，行事谨慎，行李轻便。"),
        t("Gentle persistence can reach places that force cannot.", "温和的坚持，能到达强力去不了的地方。"),
        t("Share joy through friendly conversation and learning together.",
          "在友好的交谈和共同学习中分享快乐。"),
        t("When things feel scattered, gather them around one shared center.",
          "事情零散时，把它们收拢到一个共同的中心。"),
        t("Set a sensible limit that you can keep without strain.", "定一个合理、能轻松守住的界限。"),
        t("Sincerity spoken plainly can reach even people who seem hard to reach.",
          "朴实说出的真诚，连看似难以打动的人也能感受到。"),
        t("Attend to small things carefully, and keep your ambitions modest for now.",
          "仔细照顾好小事，眼下的目标不妨放低一些。"),
        t("A finished task still benefits from a careful handoff and a final check.",
          "收尾之后，再认真交接、检查一次，成果才更稳。"),
        t("When a change is nearly ready, check the last few details before crossing over.",
          "快过关时，把最后几个细节核实一遍再迈步。"),
    };
}

} // namespace

// Returns a reference to the shared list, so callers can walk all the texts without a copy. The
// list is const, and its order is the one ichingReflection depends on.
const QList<BilingualText>& ichingReflections()
{
    // A function-local static is initialized on the first call, and the language guarantees that
    // this happens once even when several threads arrive together. Building it here rather than at
    // namespace scope also lets code that runs during start-up call the function without depending
    // on the initialization order of other source files.
    static const QList<BilingualText> reflections = buildIchingReflections();
    return reflections;
}

// The returned reference points into the static list, not to a temporary, so a caller may hold it
// after the call. Code that runs while static objects are being destroyed at exit must not rely on
// it.
const BilingualText& ichingReflection(int number)
{
    // The check comes before the subtraction, so 0 cannot become index -1 and 65 cannot become
    // index 64, one past the last entry.
    if (number < 1 || number > 64)
        throw WisdomRangeError(QStringLiteral("number"), number,
                               QStringLiteral("A hexagram number is 1 to 64."));
    // Hexagram numbers start at 1 and list positions at 0: number 1 reads index 0, and number 64
    // reads index 63, the text about checking the last few details.
    return ichingReflections()[number - 1];
}

} // namespace velk
