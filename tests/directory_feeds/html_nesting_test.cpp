// The HTML layer's bound on nesting, and the pool that parses outside documents.
#include "support/html_tree_depth.h"
#include "support/run_task.h"

#include "platform/html/html_document.h"
#include "platform/html/html_nesting.h"
#include "platform/html/parse_pool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace velk;
using namespace velk::test;

namespace {

// Builds a text from count copies of piece. Where piece holds %1, each copy gets its own index, so
// three copies of "<p><font size=%1>x" carry size=0, size=1 and size=2. The differing values
// matter: the HTML standard keeps at most three identical entries in the list of active formatting
// elements, so equal copies would soon stop adding up.
QString htmlNestingTestRepeat(const QString& piece, int count)
{
    QString text;
    text.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        text += piece.contains(u"%1") ? piece.arg(i) : piece;
    return text;
}

} // namespace

// Guards against flattening too eagerly. The first cases rely on implied end tags, and the 2,000
// open i elements stay shallow because identical formatting is limited to three entries. The
// script, comment and attribute cases hold 2,000 div tags that are only text to a parser, so a
// scan that counted them would alter the page.
TEST(HtmlNesting, PagesWithinTheBoundPassUnchanged)
{
    // Real pages leave paragraphs, items and cells open and close them by implication; none of
    // that counts as depth.
    const QString cases[] = {
        QStringLiteral("<main><article><h1>T</h1><p>a <b>b</b> <a href=\"/x\">c</a></p></article></main>"),
        htmlNestingTestRepeat(QStringLiteral("<p>paragraph <i>open"), 2000),
        QStringLiteral("<ul>") + htmlNestingTestRepeat(QStringLiteral("<li>item"), 2000),
        QStringLiteral("<dl>") + htmlNestingTestRepeat(QStringLiteral("<dt>term<dd>meaning"), 1000),
        QStringLiteral("<table>") + htmlNestingTestRepeat(QStringLiteral("<tr><td>a<td>b"), 2000),
        htmlNestingTestRepeat(
            QStringLiteral("<svg viewBox=\"0 0 2 2\"><title>icon</title><path d=\"M0 0\"/></svg>"), 2000),
        htmlNestingTestRepeat(QStringLiteral("<select><option>a<option>b</select>"), 1000),
        htmlNestingTestRepeat(QStringLiteral("<div><img src=x><br><input></div>"), 2000),
        QStringLiteral("<script>") + htmlNestingTestRepeat(QStringLiteral("<div>"), 2000) +
            QStringLiteral("</script><p>after"),
        QStringLiteral("<!--") + htmlNestingTestRepeat(QStringLiteral("<div>"), 2000) + QStringLiteral("-->"),
        QStringLiteral("<div title=\"") + htmlNestingTestRepeat(QStringLiteral("<div>"), 2000) +
            QStringLiteral("\">x</div>"),
    };
    for (const QString& text : cases) {
        // The trace takes the first 60 characters because the cases are long: the paragraph case
        // alone is 2,000 copies of 20 characters, or 40,000.
        SCOPED_TRACE(text.left(60).toStdString());
        // Compares the whole string, so a rewrite that leaves the tree alike, such as a blank in
        // place of a tag, fails too.
        EXPECT_EQ(htmlFlattenNesting(text), text);
    }
}

// Measures the depth of the finished tree instead of the flattened text, since the tree is what
// later code walks. The numbered pieces keep their formatting elements distinct, so every one of
// them stays a candidate for being made again.
TEST(HtmlNesting, HostileNestingStaysWithinTheBound)
{
    // Each made so that a naive count of tags sees little depth while the parser's stack grows,
    // or so that closed formatting elements are made again at every text.
    const struct {
        // Names the case in failure messages; the text itself can be 800,000 characters (160,000
        // copies of "<div>").
        const char* what;
        QString text;
    } cases[] = {
        {"160,000 divs", htmlNestingTestRepeat(QStringLiteral("<div>"), 160000) + QStringLiteral("deep")},
        {"unclosed formatting", htmlNestingTestRepeat(QStringLiteral("<b>"), 40000) + QStringLiteral("deep")},
        {"formatting closed by blocks", htmlNestingTestRepeat(QStringLiteral("<div><b id=%1>x</div>"), 3000)},
        {"formatting closed by paragraphs",
         htmlNestingTestRepeat(QStringLiteral("<p><font size=%1>x"), 3000)},
        {"end tags stopped by special elements",
         htmlNestingTestRepeat(QStringLiteral("<span><div></span>"), 3000)},
        {"formatting around blocks", htmlNestingTestRepeat(QStringLiteral("<b><div></b>"), 3000)},
        {"links around blocks", htmlNestingTestRepeat(QStringLiteral("<a><div>"), 3000)},
        {"end tags stopped by tables", htmlNestingTestRepeat(QStringLiteral("<x><table></x>"), 3000)},
        {"cells in tables", htmlNestingTestRepeat(QStringLiteral("<table><td><div>"), 3000)},
        {"SVG integration points", htmlNestingTestRepeat(QStringLiteral("<svg><foreignObject><p>"), 3000)},
        {"MathML integration points", htmlNestingTestRepeat(QStringLiteral("<math><mi><p>"), 3000)},
        // Selects, templates, foreign content and formatting misnested below a deep page: the
        // parser's tree stood 12 elements past the bound here.
        {"misnesting at the bound",
         htmlNestingTestRepeat(QStringLiteral("<div>"), 206) +
             QStringLiteral(
                 "<code><button>x<li><select><select><svg><tr><math><ul><select><font size=2><template><a>"
                 "<ul><select><ul><h1><button><foreignObject><code><math><div><nobr><b id=2><table><h1><br>"
                 "</font><svg><em><caption><mi><b id=2><form><div><a><foreignObject><math><b id=2><span>"
                 "<math><ul><em><marquee><i><p><h1>x<b id=2><br><math><marquee><b id=2><b><svg><template>"
                 "<caption><select><select><option>x<em><li><mi><code><marquee><code>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each text goes through both entry points, fragment and whole page, and each must keep
        // the bound for itself. The depth may equal htmlMaxNesting but not pass it.
        const HtmlDocument fragment = HtmlDocument::parseFragment(c.text);
        EXPECT_LE(htmlTreeDepth(fragment.root()), htmlMaxNesting);
        const HtmlDocument page = HtmlDocument::parse(c.text);
        EXPECT_LE(htmlTreeDepth(page.root()), htmlMaxNesting);
    }
    // The text itself stays (removed tags leave blanks).
    const HtmlDocument deep = HtmlDocument::parse(cases[0].text);
    // Relies on the first case holding no text but "deep", so keep such a case at the head of the
    // table. Trimming takes off the blanks left by removed tags, and the equality then shows that
    // nothing else was added or lost.
    EXPECT_EQ(deep.root().textContent().trimmed(), QStringLiteral("deep"));
}

// The raw literals join with nothing between them and break inside tags: the first ends in "<" and
// the second begins with "div>". Reformatting them, or adding a line break, would change the
// document, and a slightly different one may no longer reach the second, flatter parse.
TEST(HtmlNesting, APageTheModelMisjudgesIsParsedAgainFlatterAndKeepsTheBound)
{
    // Found by a long fuzz run: flattened by the model, this document still made gumbo build one
    // element past the bound (misnested tables, selects, templates and foreign content). It is
    // parsed again flatter; the text stays.
    const QString page = QString::fromUtf8(
        R"(<div>c<x><tdiv><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><)"
        R"(div><div><div><div><di�����������������������������������v><div><div><div><div><div><div><div><d)"
        R"(iv><div><b id=2>x<b id=2>y<div><svg><foreignObject><p>a<math><mi><p>b<table><td><div>c<x><t����>)"
        R"(<e<script><div><e<script><div><diiv><div><div>di<v><div><div><div><div><div><div>v><div><div><di)"
        R"(v><b id=2>y<div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div>)"
        R"(<div><di�����������������������������������v><div><div><div><div><div><divx><div><div><div><b id)"
        R"(=0>x<b id=2>y<div><span><div><svg><foreignObject><p>a<math><mi><p>b<table><td><div>c<x><tdiv><dd)"
        R"(iv><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><div><di)"
        R"(v><div><div><div><nobr><b id=2><table><caption><mi><b id=2><form><div><a><foreignObject><math><b)"
        R"( id=2><span><ul><em><marquee><i><h1>x<b id=2><template>����tion>tlsee<c><seleciv><div><div><div>)"
        R"(<div><div><div><div><div><div><div><div><div><div><div><div><div><div><div></span><di�����������)"
        R"(������������������������v><div><div><div><div><div><div><div><div><div><b id=2>y<span><div></spa)"
        R"(n><span><div></span><foreignObject><p>a<math><mi><p>b<table><td><div>c<x><t����></x>t<e<script><)"
        R"(div><foreignObject><e<script><div><diiv><div><div>di<v><div><div><div><div><div><div><div>v><div)"
        R"(><div><div><b id=2>y<div><svg><foreignObject><spa��Ûiv><div><di--v>><div><div><div><dispan><svg>)"
        R"(<foreignObject><div><di--v����><diiv><div><div>di<v><div><div><div><div><div><div><div>v><div><d)"
        R"(iv><div><ddiv><b id=2>y<div><di--v>><div><div>)");
    const HtmlDocument document = HtmlDocument::parse(page);
    EXPECT_LE(htmlTreeDepth(document.root()), htmlMaxNesting);
    // The word stands far into the document, behind long runs of open tags, so finding it shows
    // that the flatter parse did not cut the text off at the depth limit. The whole text is not
    // compared because removed tags leave blanks.
    EXPECT_TRUE(document.root().textContent().contains(QStringLiteral("tlsee")));
    // The same text as a fragment must keep the bound as well, since it is parsed apart from the
    // page above.
    const HtmlDocument fragment = HtmlDocument::parseFragment(page);
    EXPECT_LE(htmlTreeDepth(fragment.root()), htmlMaxNesting);
}

// Covers both halves of the rule: texts that must come through the parser alive, and the exact
// renaming that keeps foreign elements out of it. If the first half breaks, expect the whole test
// program to abort instead of one failed expectation.
TEST(HtmlNesting, SvgAndMathMlNeverReachTheParser)
{
    // The system's gumbo aborted the process on each of these (a foreign element named like a table,
    // select or html element, later taken for the HTML one); a long fuzz run found the first, random
    // tag soup the others.
    const QString crashes[] = {
        QStringLiteral("<table><math><select><mi><select><tr>x"),
        QStringLiteral("<table><math><select><mi><select></select><tr>x"),
        QStringLiteral("<table><SVG><select><desc><select><td>x"),
        QStringLiteral("<svg><html><foreignObject><select><select></body>x"),
        QStringLiteral("<select><style><select><math><html><ms><table></table></body>x"),
    };
    for (const QString& text : crashes) {
        SCOPED_TRACE(text.toStdString());
        // Every text ends in a single x outside any tag. Wherever the parser places it among the
        // broken tables and selects, it has to be the only text left.
        EXPECT_EQ(HtmlDocument::parse(text).root().textContent().trimmed(), QStringLiteral("x"));
        EXPECT_EQ(HtmlDocument::parseFragment(text).root().textContent().trimmed(), QStringLiteral("x"));
    }
    // Pins the renaming: a tag name that is svg or math in any letter case gets "x-" put before
    // it, in start and end tags alike, while its case, attributes and spacing stay. To an HTML
    // parser x-svg is just an unknown element, so foreign content never begins. Longer names such
    // as svgs are left alone, and so is "1 < svg", where a space follows the sign. The last text
    // shows that a tag cut off before its end is renamed too.
    const struct {
        QString text;
        QString expected;
    } renamed[] = {
        {QStringLiteral("<svg viewBox=\"0 0 2 2\"><title>t</title></svg>"),
         QStringLiteral("<x-svg viewBox=\"0 0 2 2\"><title>t</title></x-svg>")},
        {QStringLiteral("<MATH><mi>x</mi></Math >a<svg/>"),
         QStringLiteral("<x-MATH><mi>x</mi></x-Math >a<x-svg/>")},
        {QStringLiteral("<svgs><mathematics></svgx>1 < svg"),
         QStringLiteral("<svgs><mathematics></svgx>1 < svg")},
        {QStringLiteral("<svg\n<math"), QStringLiteral("<x-svg\n<x-math")},
    };
    for (const auto& c : renamed)
        EXPECT_EQ(htmlWithoutForeignContent(c.text), c.expected);
    // The text of an icon's title and a formula stays.
    const HtmlDocument page = HtmlDocument::parse(
        u"<p>a <svg><title>icon</title><path d=\"M0 0\"/></svg> <math><mi>x</mi></math></p>");
    // White space is collapsed first, so only the words and their order count. The path element
    // adds no text.
    EXPECT_EQ(htmlCollapseWhiteSpace(page.root().textContent()).trimmed(), QStringLiteral("a icon x"));
}

// Makes count distinct attributes, each with a leading space so that the result can follow a tag
// name directly. Both places of %1 take the same number: a count of 2 gives a0="0" and a1="1".
QString htmlNestingTestAttributes(int count)
{
    QString attributes;
    for (int i = 0; i < count; ++i)
        attributes += QStringLiteral(" a%1=\"%1\"").arg(i);
    return attributes;
}

// Each case puts 100,000 attributes on a different kind of tag, because a limit that looked only
// at ordinary start tags would let the others through. The id stands first wherever it shares a
// tag with them, so it must survive the cut.
TEST(HtmlNesting, AttributesPastTheBoundNeverReachTheParser)
{
    // Gumbo compares each attribute's name with every one before it: 64,000 on one tag took 40 s.
    const QString many = htmlNestingTestAttributes(100000);
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"a start tag", QStringLiteral("<div id=top") + many + QStringLiteral(">kept text</div>")},
        {"a self-closing tag",
         QStringLiteral("<div><img id=top") + many + QStringLiteral("/>kept text</div>")},
        {"a formatting tag", QStringLiteral("<p><b id=top") + many + QStringLiteral(">kept</p><p> text")},
        {"a tag cut off by the end", QStringLiteral("<div id=top>kept text<p") + many},
        {"an end tag", QStringLiteral("<div id=top>kept text</div") + many + QStringLiteral(">")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString flat = htmlFlattenNesting(c.text);
        // A shorter text proves that attributes were dropped before the parser saw them, not
        // merely hidden in the finished tree.
        EXPECT_LT(flat.size(), c.text.size());
        // Flattening has to be stable: its own output is within the bounds, so a second pass must
        // change nothing.
        EXPECT_EQ(htmlFlattenNesting(flat), flat);
        const HtmlDocument page = HtmlDocument::parse(c.text);
        // In the formatting case the words stand in two paragraphs, "kept" and " text", and join
        // to the same string as the others.
        EXPECT_EQ(htmlCollapseWhiteSpace(page.root().textContent()).trimmed(), QStringLiteral("kept text"));
        // More than one element can carry the id: the open b is made again in the second paragraph
        // together with its attributes. That is why every match is checked below.
        const QList<HtmlNode> top = page.root().descendantElements(
            [](const HtmlNode& node) { return node.attribute(u"id") == u"top"; });
        // Without this the loop would pass on an empty list and prove nothing.
        ASSERT_FALSE(top.isEmpty());
        for (const HtmlNode& element : top)
            EXPECT_FALSE(element.hasAttribute(QStringLiteral("a%1").arg(htmlMaxAttributes)));
    }
    // Counts from the start of each tag: the id is one, so a0 up to a(htmlMaxAttributes - 2) fill
    // the rest. With a bound of 10, for example, the id and a0 to a8 would stay and a9 would go.
    // The second span shows that the count begins again at the next tag.
    const QString bounded = QStringLiteral("<span id=top") +
                            htmlNestingTestAttributes(htmlMaxAttributes + 5) +
                            QStringLiteral(">x</span><span a0=1>y</span>");
    const HtmlDocument page = HtmlDocument::parse(bounded);
    const QList<HtmlNode> spans =
        page.root().descendantElements([](const HtmlNode& node) { return node.hasTag(u"span"); });
    // The elements are read by index below, so the number has to be right first.
    ASSERT_EQ(spans.size(), 2);
    // The id is the first; the bound counts it.
    EXPECT_TRUE(spans[0].hasAttribute(QStringLiteral("a%1").arg(htmlMaxAttributes - 2)));
    EXPECT_FALSE(spans[0].hasAttribute(QStringLiteral("a%1").arg(htmlMaxAttributes - 1)));
    EXPECT_TRUE(spans[1].hasAttribute(u"a0"));
    // Formatting elements other than links, which the parser copies at every text, keep fewer.
    const HtmlDocument formatting =
        HtmlDocument::parse(QStringLiteral("<p><b") + htmlNestingTestAttributes(40) + QStringLiteral(">x<a") +
                            htmlNestingTestAttributes(40) + QStringLiteral(">y</a></b>"));
    const QList<HtmlNode> bold =
        formatting.root().descendantElements([](const HtmlNode& node) { return node.hasTag(u"b"); });
    const QList<HtmlNode> link =
        formatting.root().descendantElements([](const HtmlNode& node) { return node.hasTag(u"a"); });
    ASSERT_EQ(bold.size(), 1);
    ASSERT_EQ(link.size(), 1);
    // There is no id on this tag, so the last attribute kept is one less than the bound. The check
    // after it has meaning only while htmlMaxFormattingAttributes is below the 40 attributes
    // given.
    EXPECT_TRUE(bold[0].hasAttribute(QStringLiteral("a%1").arg(htmlMaxFormattingAttributes - 1)));
    EXPECT_FALSE(bold[0].hasAttribute(QStringLiteral("a%1").arg(htmlMaxFormattingAttributes)));
    // a39 is the last of the link's 40 attributes, so none was cut. This needs htmlMaxAttributes
    // to be at least 40.
    EXPECT_TRUE(link[0].hasAttribute(u"a39"));
    // A tag with exactly as many attributes as the bound passes unchanged.
    const QString atTheBound =
        QStringLiteral("<p") + htmlNestingTestAttributes(htmlMaxAttributes) + QStringLiteral("/>x");
    // Guards against an off-by-one in the limit, and against the slash of a self-closing tag being
    // counted as an attribute.
    EXPECT_EQ(htmlFlattenNesting(atTheBound), atTheBound);
}

// The first parse cannot end before its 20 ms deadline because it waits for a permit that is given
// only later. The caller must get its answer without waiting for that parse.
TEST(OutsideParsePool, AParseStillRunningAtItsDeadlineIsDropped)
{
    QSemaphore release;
    const auto late = runTask(parseBeforeDeadline(QDeadlineTimer(20), [&release] {
        release.acquire();
        return 1;
    }));
    ASSERT_TRUE(late.done);
    // A missed deadline is not an error: the task completes with an empty optional, which callers
    // must tell apart from an exception.
    ASSERT_FALSE(late.error);
    EXPECT_FALSE(late.value->has_value());
    // The dropped parse still occupies its thread. Without this permit it would never end, and
    // waitForDone() below would block for good.
    release.release();

    const auto quick =
        runTask(parseBeforeDeadline(QDeadlineTimer(QDeadlineTimer::Forever), [] { return 2; }));
    ASSERT_TRUE(quick.done);
    ASSERT_TRUE(quick.value->has_value());
    // The first dereference reaches the task's result, the second the optional that would be empty
    // after a missed deadline.
    EXPECT_EQ(**quick.value, 2);
    // The dropped parse refers to the local semaphore, so its thread must be finished before the
    // test returns.
    outsideParsePool()->waitForDone();
}

TEST(OutsideParsePool, RunsWhileTheGlobalPoolIsFull)
{
    // Every thread of the application's pool is taken: a parse still runs on its own pool.
    QThreadPool* global = QThreadPool::globalInstance();
    QSemaphore release;
    const int threads = global->maxThreadCount();
    // One blocked job for each thread the pool may have, so anything else started on the global
    // pool would have to queue behind them.
    for (int i = 0; i < threads; ++i)
        global->start([&release] { release.acquire(); });
    const auto parsed =
        runTask(parseBeforeDeadline(QDeadlineTimer(QDeadlineTimer::Forever), [] { return 3; }));
    // Comes before the checks, so that a failed ASSERT does not leave the application's pool
    // blocked for the tests that follow.
    release.release(threads);
    global->waitForDone();
    ASSERT_TRUE(parsed.done);
    ASSERT_TRUE(parsed.value->has_value());
    EXPECT_EQ(**parsed.value, 3);
    EXPECT_LE(outsideParsePool()->maxThreadCount(), outsideParseThreads);
}

// Follows the pool through overload and back: both threads are held, a further parse is served all
// the same, and afterwards the pool must be at its usual size again.
TEST(OutsideParsePool, ParsesPastTheirDeadlineLeaveTheNextRequestServed)
{
    // Two parses that do not end on their own hold both threads past their deadlines.
    QSemaphore running;
    QSemaphore release;
    const auto held = [&running, &release] {
        running.release();
        release.acquire();
        return 0;
    };
    auto first = startTask(parseBeforeDeadline(QDeadlineTimer(200), held));
    auto second = startTask(parseBeforeDeadline(QDeadlineTimer(200), held));
    // Waits until both parses really occupy a thread. Exactly two permits are given, one by each
    // parse, so the test depends on outsideParseThreads being 2; a larger value would block here.
    running.acquire(outsideParseThreads);
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->value->has_value());
    EXPECT_FALSE(second->value->has_value());

    // Both threads still run the abandoned parses; the next parse is served meanwhile.
    const auto next = runTask(parseBeforeDeadline(QDeadlineTimer(QDeadlineTimer::Forever), [] { return 7; }));
    ASSERT_TRUE(next.done);
    ASSERT_TRUE(next.value->has_value());
    EXPECT_EQ(**next.value, 7);
    // No permit has been given out yet, so the third parse was served while the first two were
    // still held and not because one of them had ended.
    EXPECT_EQ(release.available(), 0);

    release.release(outsideParseThreads);
    outsideParsePool()->waitForDone();
    // The threads lent meanwhile are given back: two parses fill the pool again.
    EXPECT_EQ(outsideParsePool()->activeThreadCount(), 0);
    // The second round starts jobs on the pool directly, without a deadline, so no thread is lent
    // and only the pool's own limit counts.
    QSemaphore again;
    outsideParsePool()->start([&again, &release] {
        again.release();
        release.acquire();
    });
    outsideParsePool()->start([&again, &release] {
        again.release();
        release.acquire();
    });
    again.acquire(outsideParseThreads);
    // tryStart() refuses when no thread is free instead of queueing. Had the limit stayed raised
    // after the overload, a third job would start here.
    EXPECT_FALSE(outsideParsePool()->tryStart([] {}));
    release.release(outsideParseThreads);
    outsideParsePool()->waitForDone();
}
