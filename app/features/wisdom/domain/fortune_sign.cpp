/*
 * Builds a fixed deck of eighteen signs from text literals, picks one by calendar day or at
 * random, and turns a draw into a short text and back. The deck is made once, on first use, and
 * the picking and restoring functions read that one shared list. A daily pick is computed from the
 * date alone, so it can be worked out again at any time; a free pick exists only in the draw
 * handed back or in its encoded text. The encoded text holds the sign's id and not its wording, so
 * restoring looks the sign up in the deck and, for a daily draw, repeats the day's pick to confirm
 * it. Edition, ids, deck order and mode names therefore act together as a storage format.
 */
#include "features/wisdom/domain/fortune_sign.h"

#include "core/system/secure_random.h"
#include "features/wisdom/domain/wisdom_content.h"

namespace velk {

namespace {

// The narrow literals must hold UTF-8 bytes, since they are decoded as such here; a source file
// saved or compiled in another encoding would garble the Chinese text without any error.
BilingualText fortunePair(const char* en, const char* zh)
{
    return {QString::fromUtf8(en), QString::fromUtf8(zh)};
}

// The arguments run English, Traditional, Simplified. Both Chinese forms are plain strings of the
// same type, so swapping them compiles and shows up only as the wrong script on screen.
BilingualTextHant fortuneTriple(const char* en, const char* hant, const char* zh)
{
    // Positional initialisation follows the member order en, hant, zh of BilingualTextHant, so
    // reordering those members means changing this line too.
    return {QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(zh)};
}

// Assembles one deck entry. The trigrams come lower first, then upper, while the hexagram's name
// is read upper first: the first sign passes thunder, water and is named 水雷屯, water before
// thunder. A swapped pair still compiles but yields another hexagram and a reversed English name.
// The texts are taken by value so that they can be moved into the sign. The id goes through
// Latin-1 and later becomes one field of a slash-separated text, so it must stay plain ASCII
// without a slash.
FortuneSign fortuneSign(const char* id, WisdomTheme theme, BilingualText title, BilingualTextHant verse,
                        BilingualText meaning, BilingualText action, Trigram lower, Trigram upper,
                        const char* hantName, const char* zhName, BilingualTextHant image)
{
    // The English name is derived from the same two trigrams that make the hexagram, so those two
    // cannot drift apart. The Chinese names are typed by hand for each sign and have to be checked
    // against the trigrams when an entry changes. Doubled trigrams get no special case and simply
    // repeat the title on both sides of " over ".
    const QString en = trigramTitle(upper).en + QStringLiteral(" over ") + trigramTitle(lower).en;
    return {QString::fromLatin1(id), theme,
            std::move(title),        std::move(verse),
            std::move(meaning),      std::move(action),
            Hexagram(lower, upper),  {en, QString::fromUtf8(hantName), QString::fromUtf8(zhName)},
            std::move(image)};
}

// The deck's own texts. Verses: four lines, each Chinese line seven characters and a full-width
// comma or stop; the traditional form is written out line for line.
QList<FortuneSign> buildFortuneSigns()
{
    using T = Trigram;
    using W = WisdomTheme;
    // Position matters: the daily pick indexes this list by remainder, so inserting, removing or
    // moving an entry changes which sign a given day gets, and a daily draw already stored for
    // today may then no longer restore. Free draws are found by id and survive a move. Ids must be
    // unique, because the lookup stops at the first match. Long literals are split across source
    // lines wherever the width runs out, and neighbouring pieces are joined as they stand, so a
    // piece that ends between two words needs its trailing space; only "\n" ends a verse line.
    return {
        fortuneSign(
            "w01", W::work, fortunePair("The first plank", "第一块木板"),
            fortuneTriple(
                "Spring thunder lingers; the river swells.\nThe shoal lies quiet, with no way across.\nLay "
                "the first plank where the bank is firm.\nFrom here a bridge can span the current.",
                "春雷未歇水初生，\n淺渚無人渡不成。\n先向岸頭安一板，\n來日長橋自此橫。",
                "春雷未歇水初生，\n浅渚无人渡不成。\n先向岸头安一板，\n来日长桥自此横。"),
            fortunePair("Large tasks become approachable when you choose a clear starting point.",
                        "大任务有了清楚的起点，就容易靠近。"),
            fortunePair("Name the smallest deliverable you can finish today.", "写下今天能完成的最小交付。"),
            T::thunder, T::water, "水雷屯", "水雷屯",
            fortuneTriple("Thunder stirs beneath the water. In a difficult beginning, find a firm place for "
                          "the first plank.",
                          "雷動於水下，起步未穩。先尋一處能落腳的岸，再架橋過水。",
                          "雷动于水下，起步未稳。先寻一处能落脚的岸，再架桥过水。")),
        fortuneSign(
            "w02", W::work, fortunePair("The open desk", "桌留一角"),
            fortuneTriple(
                "A mountain rests beneath the open plain.\nIt keeps its height and does not boast.\nLeave "
                "one corner of the desk for others.\nShared room turns a task into teamwork.",
                "平地之下有高山，\n不露峰頭自謙然。\n桌上留出一角地，\n同心共事路更寬。",
                "平地之下有高山，\n不露峰头自谦然。\n桌上留出一角地，\n同心共事路更宽。"),
            fortunePair("Making room for other people's contributions strengthens the whole team's work.",
                        "给别人的贡献留出空间，团队的成果会更扎实。"),
            fortunePair("Invite one colleague's idea before sharing your own.",
                        "先听一位同事的想法，再说出自己的。"),
            T::mountain, T::earth, "地山謙", "地山谦",
            fortuneTriple(
                "The mountain hides within the earth. Real ability grows quieter as it grows deeper.",
                "山藏地中，不顯其高。真正的本事，越深越安靜。",
                "山藏地中，不显其高。真正的本事，越深越安静。")),
        fortuneSign(
            "w03", W::work, fortunePair("The lantern", "同照一灯"),
            fortuneTriple(
                "A lantern burns beneath the open sky.\nIts light belongs to all who gather near.\nShare "
                "what you know and name a common aim.\nMany hands will carry the flame further.",
                "天光之下一燈明，\n照見同行遠近人。\n說出心中共同願，\n眾手相傳火更長。",
                "天光之下一灯明，\n照见同行远近人。\n说出心中共同愿，\n众手相传火更长。"),
            fortunePair("Work goes further when people share a clear, common goal.",
                        "大家有了清楚的共同目标，工作就能走得更远。"),
            fortunePair("Write the team's shared goal in one sentence and share it.",
                        "用一句话写下团队的共同目标，并分享出去。"),
            T::fire, T::heaven, "天火同人", "天火同人",
            fortuneTriple("Fire rises toward heaven. People who share one light can see the same road.",
                          "火向天升，光照同人。同一盞燈下，大家看見同一條路。",
                          "火向天升，光照同人。同一盏灯下，大家看见同一条路。")),
        fortuneSign(
            "m01", W::money, fortunePair("The useful basket", "物有其用"),
            fortuneTriple(
                "Thunder stirs beneath the quiet hill.\nThe mouth asks only what will nourish.\nFill the "
                "basket with the things you use.\nLet the rest stay on the market shelf.",
                "山下雷聲動草根，\n頤養但求果腹真。\n籃中只放常用物，\n其餘留在貨架陳。",
                "山下雷声动草根，\n颐养但求果腹真。\n篮中只放常用物，\n其余留在货架陈。"),
            fortunePair("Money feels lighter when it goes to things you truly use.",
                        "钱花在真正用得上的东西上，日子会更轻松。"),
            fortunePair("Before buying, name when you will use the item this week.",
                        "买东西前，说出这周会在什么时候用到它。"),
            T::thunder, T::mountain, "山雷頤", "山雷颐",
            fortuneTriple(
                "Thunder moves beneath the mountain like a jaw at work. Take in only what truly nourishes.",
                "雷在山下，如口咀嚼。只取真正滋養之物。", "雷在山下，如口咀嚼。只取真正滋养之物。")),
        fortuneSign(
            "m02", W::money, fortunePair("A little reserve", "一盏余茶"),
            fortuneTriple(
                "Water gathers in the lake and stays.\nIts banks keep the measure of the flow.\nPour a cup, "
                "and leave a little tea.\nA small reserve keeps the evening calm.",
                "水落湖中不外流，\n岸邊有度自長留。\n一壺斟罷留餘茶，\n夜來心定不須愁。",
                "水落湖中不外流，\n岸边有度自长留。\n一壶斟罢留余茶，\n夜来心定不须愁。"),
            fortunePair("A modest limit today leaves room for calm tomorrow.",
                        "今天留一点余地，明天就多一分从容。"),
            fortunePair("Set aside a small amount before spending on anything optional.",
                        "在可买可不买的开销之前，先存下一小笔。"),
            T::lake, T::water, "水澤節", "水泽节",
            fortuneTriple("Water above the lake is held by its banks. A measured flow never runs dry.",
                          "澤上有水，岸為其節。有節之流，不會乾涸。",
                          "泽上有水，岸为其节。有节之流，不会干涸。")),
        fortuneSign(
            "m03", W::money, fortunePair("Judgment at dawn", "观时定夺"),
            fortuneTriple(
                "Heaven's strength is held inside the hill.\nGreat stores are gathered, not yet "
                "spent.\nSleep on the choice and weigh it at dawn.\nA clear morning mind decides it well.",
                "山中藏得天之力，\n大畜積蓄未輕施。\n夜裡不忙作決斷，\n晨光明處再裁之。",
                "山中藏得天之力，\n大畜积蓄未轻施。\n夜里不忙作决断，\n晨光明处再裁之。"),
            fortunePair("A big decision about money is better made after rest and with a clear head.",
                        "关于钱的大决定，休息过、头脑清楚时再做更好。"),
            fortunePair("Wait one night before any large purchase, then decide.",
                        "大额消费先等一晚，第二天再决定。"),
            T::heaven, T::mountain, "山天大畜", "山天大畜",
            fortuneTriple("Heaven rests within the mountain. Great strength is stored before it is used.",
                          "天在山中，蓄而不發。大力先藏，用時才穩。",
                          "天在山中，蓄而不发。大力先藏，用时才稳。")),
        fortuneSign(
            "r01", W::love, fortunePair("A chair beside yours", "身旁有座"),
            fortuneTriple(
                "The earth leans down to meet the lake.\nIts shore draws close with gentle care.\nPull a "
                "chair beside the one you love.\nBeing near can say what words cannot.",
                "地臨湖上俯身低，\n岸近水邊情自依。\n搬張椅子坐身旁，\n無言相伴亦心知。",
                "地临湖上俯身低，\n岸近水边情自依。\n搬张椅子坐身旁，\n无言相伴亦心知。"),
            fortunePair("Closeness often grows from simply being present and attentive.",
                        "亲近常常来自简单的陪伴和用心的关注。"),
            fortunePair("Spend ten minutes near someone you love without your phone.",
                        "放下手机，在所爱的人身边待十分钟。"),
            T::lake, T::earth, "地澤臨", "地泽临",
            fortuneTriple(
                "Earth stands above the lake and looks over it with care. Draw near gently and stay a while.",
                "地臨澤上，俯而親之。輕輕靠近，多留片刻。", "地临泽上，俯而亲之。轻轻靠近，多留片刻。")),
        fortuneSign(
            "r02", W::love, fortunePair("The familiar cup", "熟杯添温"),
            fortuneTriple(
                "Wind moves softly over the still lake.\nThe water answers, true from deep within.\nFill the "
                "familiar cup with something warm.\nSincere small care is what the heart trusts.",
                "風過湖心水自平，\n中孚一片見真誠。\n舊杯添上溫熱水，\n小事用心最動情。",
                "风过湖心水自平，\n中孚一片见真诚。\n旧杯添上温热水，\n小事用心最动情。"),
            fortunePair("Trust deepens through small, sincere acts of care repeated over time.",
                        "信任在一次次真诚的小关心中慢慢加深。"),
            fortunePair("Make someone their favourite drink without being asked.",
                        "不等对方开口，为他泡一杯喜欢的饮品。"),
            T::lake, T::wind, "風澤中孚", "风泽中孚",
            fortuneTriple(
                "Wind over the lake stirs the water from within. Sincerity reaches further than grand words.",
                "風行澤上，水從心應。真誠勝過華麗言辭。", "风行泽上，水从心应。真诚胜过华丽言辞。")),
        fortuneSign(
            "r03", W::love, fortunePair("Room to breathe", "各自有风"),
            fortuneTriple(
                "A tree grows slowly on the mountain side.\nEach ring is added in its own good time.\nGive "
                "each other space for your own wind.\nLove grows steady when it is not rushed.",
                "山上一樹慢慢長，\n年輪漸次繞枝生。\n彼此留有各自風，\n情深不急自長成。",
                "山上一树慢慢长，\n年轮渐次绕枝生。\n彼此留有各自风，\n情深不急自长成。"),
            fortunePair("A relationship grows stronger when both people have room to be themselves.",
                        "两个人都有做自己的空间，感情才会更牢固。"),
            fortunePair("Encourage someone you love to spend an hour on their own interest.",
                        "鼓励所爱的人花一小时做自己喜欢的事。"),
            T::mountain, T::wind, "風山漸", "风山渐",
            fortuneTriple("A tree on the mountain grows step by step. Patient space lets a bond mature.",
                          "山上有木，漸漸而長。給彼此空間，情誼才能長久。",
                          "山上有木，渐渐而长。给彼此空间，情谊才能长久。")),
        fortuneSign(
            "p01", W::people, fortunePair("A gap in the conversation", "话间有隙"),
            fortuneTriple(
                "Two mountains stand and do not speak.\nTheir stillness leaves the valley clear.\nLeave a "
                "pause when others talk with you.\nIn quiet space the true words can arrive.",
                "兩山相對不多言，\n靜立中間谷自寬。\n話到半時留片刻，\n留白之處聽真言。",
                "两山相对不多言，\n静立中间谷自宽。\n话到半时留片刻，\n留白之处听真言。"),
            fortunePair("Conversations go deeper when you allow a moment of silence.",
                        "谈话中留一点沉默，交流会更深入。"),
            fortunePair("In your next conversation, pause before replying.",
                        "下一次交谈时，回答之前先停顿一下。"),
            T::mountain, T::mountain, "艮為山", "艮为山",
            fortuneTriple("Mountain upon mountain, both keeping still. Stopping at the right moment lets "
                          "others be heard.",
                          "兩山相重，皆止其所。適時停下，才能聽見別人。",
                          "两山相重，皆止其所。适时停下，才能听见别人。")),
        fortuneSign(
            "p02", W::people, fortunePair("A well-marked path", "小径有界"),
            fortuneTriple("Heaven above and the marsh below.\nEach keeps its place along the way.\nMark the "
                          "path so neighbours know the line.\nClear edges let good friends walk with ease.",
                          "天在上兮澤在下，\n各安其位路分明。\n小徑標出邊界處，\n好友同行步自輕。",
                          "天在上兮泽在下，\n各安其位路分明。\n小径标出边界处，\n好友同行步自轻。"),
            fortunePair("Kind, clear boundaries help people feel safe around each other.",
                        "温和而清楚的界限，让彼此相处更安心。"),
            fortunePair("State one boundary politely and clearly today.", "今天礼貌而清楚地说明一个界限。"),
            T::lake, T::heaven, "天澤履", "天泽履",
            fortuneTriple(
                "Heaven above, the lake below: each in its proper place. Tread with courtesy and clarity.",
                "上天下澤，各得其位。以禮而行，清楚有度。", "上天下泽，各得其位。以礼而行，清楚有度。")),
        fortuneSign(
            "p03", W::people, fortunePair("A small knock", "轻叩一声"),
            fortuneTriple(
                "Thunder rises gently from the ground.\nThe first spring sound wakes every door.\nKnock once "
                "lightly on a friend's door.\nA small hello can lift a quiet day.",
                "雷出地上響輕輕，\n春來萬戶夢初醒。\n輕叩友門一兩聲，\n平常日子也溫馨。",
                "雷出地上响轻轻，\n春来万户梦初醒。\n轻叩友门一两声，\n平常日子也温馨。"),
            fortunePair("A small, friendly gesture can reopen a connection that has gone quiet.",
                        "一个小小的友好举动，能重新连起安静下来的联系。"),
            fortunePair("Send a short greeting to someone you have not contacted in a while.",
                        "给一位好久没联系的人发一句问候。"),
            T::earth, T::thunder, "雷地豫", "雷地豫",
            fortuneTriple(
                "Thunder comes out of the earth and everything stirs. A light knock can bring warmth.",
                "雷出地奮，萬物欣然。輕輕一叩，也能帶來溫暖。",
                "雷出地奋，万物欣然。轻轻一叩，也能带来温暖。")),
        fortuneSign(
            "s01", W::study, fortunePair("The blank page", "翻到空白页"),
            fortuneTriple(
                "The sun climbs slowly over the plain.\nIts light grows brighter step by step.\nTurn to a "
                "blank page and start to write.\nEach line you add will make the way clear.",
                "日出平原漸漸高，\n光明一步一分增。\n翻開空白新一頁，\n落筆成行路自明。",
                "日出平原渐渐高，\n光明一步一分增。\n翻开空白新一页，\n落笔成行路自明。"),
            fortunePair("Learning advances when you begin, even with a single line.",
                        "学习从动笔开始，哪怕只写下一行。"),
            fortunePair("Write three sentences about what you are learning.", "用三句话写下正在学的内容。"),
            T::earth, T::fire, "火地晉", "火地晋",
            fortuneTriple("The sun rises over the earth. Progress shows itself one clear step at a time.",
                          "明出地上，日漸高升。進步在一步步中顯現。",
                          "明出地上，日渐高升。进步在一步步中显现。")),
        fortuneSign(
            "s02", W::study, fortunePair("A better question", "先问一处"),
            fortuneTriple(
                "A spring flows out beneath the mountain.\nYoung water finds its course by asking.\nChoose "
                "one point you do not understand.\nA sharper question opens the next door.",
                "山下清泉初出時，\n未知去向且相詢。\n先挑一處不明白，\n問得清時路自新。",
                "山下清泉初出时，\n未知去向且相询。\n先挑一处不明白，\n问得清时路自新。"),
            fortunePair("A precise question teaches more than a vague wish to understand everything.",
                        "一个具体的问题，比想把一切都弄懂更能让人学到东西。"),
            fortunePair("Turn today's biggest confusion into one specific question.",
                        "把今天最大的困惑写成一个具体的问题。"),
            T::water, T::mountain, "山水蒙", "山水蒙",
            fortuneTriple(
                "A spring emerges at the foot of the mountain. Clear questions guide a young stream forward.",
                "山下出泉，初而未明。問得清楚，泉水才知去向。",
                "山下出泉，初而未明。问得清楚，泉水才知去向。")),
        fortuneSign(
            "s03", W::study, fortunePair("Repeating steps", "回走半程"),
            fortuneTriple(
                "Thunder sleeps within the winter earth.\nIt turns and comes back with the spring.\nWalk "
                "halfway back along your lesson.\nReview makes the road beneath you firm.",
                "雷在地中冬未鳴，\n一陽來復待春生。\n課程回走半程路，\n溫故方知腳下平。",
                "雷在地中冬未鸣，\n一阳来复待春生。\n课程回走半程路，\n温故方知脚下平。"),
            fortunePair("Going back over earlier material makes new learning more secure.",
                        "回头复习学过的内容，新知识会更扎实。"),
            fortunePair("Review yesterday's notes for five minutes before starting anything new.",
                        "开始新内容之前，先花五分钟复习昨天的笔记。"),
            T::thunder, T::earth, "地雷復", "地雷复",
            fortuneTriple("Thunder returns within the earth. Coming back to the basics renews your strength.",
                          "雷在地中，一陽來復。回到根本，力量更新。",
                          "雷在地中，一阳来复。回到根本，力量更新。")),
        fortuneSign(
            "l01", W::life, fortunePair("The threshold", "门槛片刻"),
            fortuneTriple(
                "Water flows through water, deep and long.\nIt keeps on moving and it stays true.\nPause a "
                "moment at the threshold now.\nThen step through with a steady heart.",
                "水上重重水又流，\n行險不失守常心。\n門檻之前停片刻，\n定心一步再前行。",
                "水上重重水又流，\n行险不失守常心。\n门槛之前停片刻，\n定心一步再前行。"),
            fortunePair("Between one task and the next, a short pause helps you begin again steadily.",
                        "在两件事之间停一停，能更平稳地开始下一件。"),
            fortunePair("Take three slow breaths each time you walk through a doorway today.",
                        "今天每次走过门口时，慢慢呼吸三次。"),
            T::water, T::water, "坎為水", "坎为水",
            fortuneTriple("Water upon water, flowing on without losing itself. Keep steady through a run of "
                          "difficulties.",
                          "水洊而至，流而不失。接連的難處中，守住平穩。",
                          "水洊而至，流而不失。接连的难处中，守住平稳。")),
        fortuneSign(
            "l02", W::life, fortunePair("Make one corner kind", "整理一隅"),
            fortuneTriple(
                "Wind is trapped beneath the mountain's foot.\nOld dust settles where the air stands "
                "still.\nTidy up one corner of your room today.\nFresh air returns to what you set right.",
                "山下風停塵漸積，\n舊物久放亂紛紛。\n今朝整理一隅地，\n清風又入小窗門。",
                "山下风停尘渐积，\n旧物久放乱纷纷。\n今朝整理一隅地，\n清风又入小窗门。"),
            fortunePair("Putting one small neglected space in order brings a sense of renewal.",
                        "把一个被忽略的小角落整理好，会带来焕然一新的感觉。"),
            fortunePair("Clear one shelf or drawer that has been bothering you.",
                        "清理一个一直让你心烦的抽屉或架子。"),
            T::wind, T::mountain, "山風蠱", "山风蛊",
            fortuneTriple("Wind is blocked below the mountain and things decay. Set one small thing right "
                          "and fresh air returns.",
                          "山下有風，久而生蠱。整理一處，清風自來。",
                          "山下有风，久而生蛊。整理一处，清风自来。")),
        fortuneSign(
            "l03", W::life, fortunePair("The evening window", "晚窗留白"),
            fortuneTriple(
                "The sun goes down into the quiet earth.\nIts light is hidden, yet it is not lost.\nLeave "
                "the evening window free and calm.\nRest now and let the morning bring light.",
                "日落地中天色昏，\n光藏未滅待清晨。\n晚窗留白心安靜，\n好好休息養精神。",
                "日落地中天色昏，\n光藏未灭待清晨。\n晚窗留白心安静，\n好好休息养精神。"),
            fortunePair("When the day grows dim, rest keeps your energy for tomorrow.",
                        "天色暗下来时，好好休息，为明天保存精力。"),
            fortunePair("Keep the last half hour before sleep free of screens.",
                        "睡前最后半小时，不看任何屏幕。"),
            T::fire, T::earth, "地火明夷", "地火明夷",
            fortuneTriple(
                "The light sinks into the earth. Keep your inner light safe and let the evening be quiet.",
                "明入地中，光而不顯。守住內心的光，讓夜晚安靜。",
                "明入地中，光而不显。守住内心的光，让夜晚安静。")),
    };
}

} // namespace

// These names are written into stored draws, and restoring compares against the same two words as
// separate literals. Renaming one here alone would make draws saved afterwards unreadable.
QString fortuneModeName(FortuneMode mode)
{
    // Whatever is not daily is named "free", so a further mode added to the enum would silently
    // share that name until it gets its own case here and in restore.
    return mode == FortuneMode::daily ? QStringLiteral("daily") : QStringLiteral("free");
}

// The reference stays valid for the life of the program and the list is not modified after it is
// built, which is what lets restore hold a plain pointer to one of its elements.
const QList<FortuneSign>& FortuneDeck::signs()
{
    // A function-local static is built on the first call, and the language guarantees that this
    // happens once even when several threads arrive together. Later calls only hand back the
    // finished list.
    static const QList<FortuneSign> deck = buildFortuneSigns();
    return deck;
}

// The seed depends on the edition as well as the date. For the key 2025-01-01 the seeded text is
// "velk-wisdom-signs-1/2025-01-01". Changing the edition therefore reshuffles the daily signs and
// also makes restore refuse the draws stored under the old name.
quint32 FortuneDeck::dailySeed(const QString& dateKey)
{
    return editorialSeed(edition() + QLatin1Char('/') + dateKey);
}

// No randomness and no stored state are involved: the date becomes a key, the key a seed, and the
// seed a deck position. Restore relies on this by calling it again and comparing the result.
FortuneDraw FortuneDeck::daily(QDate date)
{
    // One key serves both as seed input and as the date kept in the draw, so the stored date
    // always names the day the sign was computed for.
    const QString key = calendarKey(date);
    const auto& deck = signs();
    // The remainder keeps the index inside the deck whatever the seed. With eighteen signs a seed
    // of 40 gives 40 % 18 = 4, the fifth entry, "m02". The size is cast to quint32 so that both
    // operands are unsigned and of the same width. The sign is copied into the draw, which leaves
    // the deck untouched.
    return {key, FortuneMode::daily, deck[dailySeed(key) % quint32(deck.size())]};
}

// Collects the candidates first and then picks one position among them, so a single request to the
// random source is enough and no pick has to be thrown away for having the wrong theme.
FortuneDraw FortuneDeck::draw(SecureRandom& random, std::optional<WisdomTheme> theme)
{
    QList<FortuneSign> pool;
    for (const FortuneSign& sign : signs()) {
        // The test for a missing theme must come first, since dereferencing an empty optional is
        // undefined. With the study theme the pool becomes s01, s02, s03 in deck order; with no
        // theme it is the whole deck.
        if (!theme || sign.theme == *theme)
            pool.append(sign);
    }
    // The pool must not be empty here, or there is no valid index to pick, so a theme offered to
    // callers needs at least one sign in the deck. The date is left out on purpose: restore
    // accepts a free draw only when its date field is empty.
    return {std::nullopt, FortuneMode::free, pool[random.bounded(quint32(pool.size()))]};
}

// Writes four fields separated by slashes: edition, mode, sign id, date. None of the texts are
// saved, so a restored draw shows whatever wording the deck holds at that time. Nothing here
// checks that mode and date fit together; a free draw carrying a date is written out but refused
// by restore.
QString FortuneDeck::encode(const FortuneDraw& draw)
{
    // A draw without a date still gets its last slash, followed by nothing. That keeps the field
    // count at four: "velk-wisdom-signs-1/free/r02/" splits into the edition, "free", "r02" and an
    // empty string.
    return edition() + QLatin1Char('/') + fortuneModeName(draw.mode) + QLatin1Char('/') + draw.sign.id +
           QLatin1Char('/') + draw.date.value_or(QString());
}

// Reads what encode writes, and treats anything that does not fit as no draw, without telling the
// reasons apart. The checks go from the shape of the text to the edition, the sign id, and last
// the rules of the mode. The date passed in matters only for daily draws.
std::optional<FortuneDraw> FortuneDeck::restore(const std::optional<QString>& text, QDate date)
{
    if (!text)
        return std::nullopt;
    // Split keeps empty parts by default, and the free form depends on it: skipping them would
    // drop the empty date and leave three fields, so every stored free draw would be refused.
    const QStringList parts = text->split(QLatin1Char('/'));
    // The count is tested before any field is read, which makes the indexes 0 to 3 valid from here
    // on. The edition must match exactly; a text from a differently named deck is not converted.
    if (parts.size() != 4 || parts[0] != edition())
        return std::nullopt;
    // Points into the shared deck and stays null when no id matches, which avoids copying a sign
    // just to search for it.
    const FortuneSign* sign = nullptr;
    for (const FortuneSign& candidate : signs()) {
        // The comparison is exact and case-sensitive, so "S01" does not find "s01".
        if (candidate.id == parts[2]) {
            sign = &candidate;
            break;
        }
    }
    // Reached with null when the id is not in the deck, for instance after a sign was removed; a
    // stored draw of that sign then counts as none.
    if (!sign)
        return std::nullopt;
    // The empty date is required, not just ignored, so "free/r02/2025-01-01" after the edition is
    // refused. The draw is rebuilt from the deck's sign and equals the one that was encoded as
    // long as the deck's texts are unchanged.
    if (parts[1] == QLatin1String("free") && parts[3].isEmpty())
        return FortuneDraw{std::nullopt, FortuneMode::free, *sign};
    // Comparing keys rather than parsing the stored date means that only the exact spelling
    // produced by calendarKey is accepted. A draw from yesterday fails here and falls through to
    // none.
    if (parts[1] == QLatin1String("daily") && parts[3] == calendarKey(date)) {
        // The day's pick is computed afresh instead of trusting the stored id. If the text says
        // "s01" but the deck order now puts "m02" on that day, the two differ and the stored draw
        // is dropped, so the caller cannot show a sign that contradicts the daily one.
        FortuneDraw today = daily(date);
        // This compares every field of the two signs, but both come from the same deck, where ids
        // are unique, so it has the same outcome as comparing ids.
        if (today.sign == *sign)
            return today;
    }
    // Ends here for an unknown mode, a free draw with a date, a daily draw of another day, or one
    // whose sign is no longer that day's.
    return std::nullopt;
}

} // namespace velk
