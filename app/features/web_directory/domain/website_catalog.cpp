/*
 * Holds the directory's built-in sites as a constant table and turns it into the Website values
 * that callers read. The first call of websiteCatalog builds the list, and later calls return that
 * same list, so the conversion is paid for once. websiteCatalogEntry searches it by id and hands
 * out a pointer into it, which works because the list is never changed or freed while the program
 * runs normally. Rows are copied without checks, so unique ids and well-formed addresses depend on
 * whoever edits the table.
 */
#include "features/web_directory/domain/website_catalog.h"

namespace velk {

namespace {

// One row per entry. Aliases are separated by '|'; a null pointer is an absent field.
struct WebsiteCatalogRow {
    // Must be unique in the table: websiteCatalogEntry returns the first match, so a second row
    // with the same id would be listed but could not be looked up. Two sections of one publisher
    // therefore have separate ids, such as "bbc" and "bbc-business". After an id is changed, a
    // lookup with the old one gives null.
    const char* id;
    // There is one name for all languages, unlike the notes, so a site known under a Chinese and a
    // Latin name carries both in this text, joined by a middle dot.
    const char* name;
    // Where the site itself is filed. It must not be releases or reading, which are kept for
    // feeds; a row whose feed belongs there says so in feedCategory. The "sspai" row, for example,
    // is filed under news and its feed under reading.
    WebsiteCategory category;
    // Has to pass websiteUri, as Website demands of its address. The build does not test this, and
    // a bad address would show up later as the empty QUrl that Website::uri returns. It is also
    // the last resort of officialSourceAddress, for rows with neither a source nor a help page.
    const char* address;
    // The English text, and what Website::summary returns for each language code other than "zh".
    // It is converted without a null test, so unlike the fields that may be absent it should be
    // given in each row.
    const char* notes;
    // Returned by Website::summary for exactly "zh"; a code such as "zh-TW" does not match and
    // gets the English notes. A null here makes "zh" fall back to the English text as well.
    const char* notesZh;
    // From here on the fields have defaults, so a row may stop early. Rows are filled by position,
    // though, so one that needs a later field must spell out those before it: the "notion" row
    // passes nullptr, nullptr, std::nullopt and nullptr to reach helpUrl. Several neighbours share
    // the type const char*, so a forgotten placeholder or a reordered field can still compile and
    // put a text in the wrong place.
    const char* aliases = nullptr;
    // Null for a site without a feed. The feed may live on another host than the site, as in the
    // "bbc" row, so it cannot be derived from the address.
    const char* feedUrl = nullptr;
    // An optional instead of a pointer, so its placeholder in a row is std::nullopt. When it is
    // absent, Website::filedFeedCategory falls back to the site's own category: the "bbc" feed is
    // listed under news because the site is, while the "github" feed is moved from development to
    // releases.
    std::optional<WebsiteCategory> feedCategory = std::nullopt;
    // The first choice of Website::officialSourceAddress. Setting it hides helpUrl from that
    // method, so a row with both, such as "chatgpt", links to the source page.
    const char* sourceUrl = nullptr;
    // The second choice of Website::officialSourceAddress, used when sourceUrl is null. The
    // "github" row has no source page, so its official link is the documentation and not the home
    // page.
    const char* helpUrl = nullptr;
    // Has no Chinese counterpart, so the same English text serves all languages, and
    // Website::summary does not include it. Null means there is no note on availability, which is
    // the case for all rows but "chatgpt".
    const char* region = nullptr;
};

// clang-format off
const WebsiteCatalogRow websiteCatalogRows[] = {
    {"google", "Google", WebsiteCategory::search, "https://www.google.com/",
     "Search the web for pages, images and news.", "网页、图片和新闻搜索。",
     "谷歌", "https://blog.google/rss/", WebsiteCategory::releases},
    {"youtube", "YouTube", WebsiteCategory::media, "https://www.youtube.com/",
     "Watch and share videos, music and live streams.", "观看和分享视频、音乐与直播。"},
    {"facebook", "Facebook", WebsiteCategory::social, "https://www.facebook.com/",
     "Keep up with friends, groups and pages.", "与好友、群组和主页保持联系。"},
    {"instagram", "Instagram", WebsiteCategory::social, "https://www.instagram.com/",
     "Share photos, short videos and stories.", "分享照片、短视频和快拍。"},
    {"baidu", "百度 · Baidu", WebsiteCategory::search, "https://www.baidu.com/",
     "Chinese web search for pages, images and news.", "中文网页、图片和资讯搜索。"},
    {"bilibili", "哔哩哔哩 · Bilibili", WebsiteCategory::media, "https://www.bilibili.com/",
     "Videos, animation and live streams with bullet comments.", "带弹幕的视频、动画和直播社区。",
     "B站"},
    {"douyin", "抖音 · Douyin", WebsiteCategory::media, "https://www.douyin.com/",
     "Short videos and live streams from China.", "短视频与直播平台。"},
    {"xiaohongshu", "小红书 · REDnote", WebsiteCategory::social, "https://www.xiaohongshu.com/",
     "Lifestyle notes, reviews and shopping tips.", "生活方式笔记、测评和购物心得。"},
    {"zhihu", "知乎 · Zhihu", WebsiteCategory::social, "https://www.zhihu.com/",
     "Questions and answers from a Chinese community.", "中文问答社区与知识分享。"},
    {"bing", "必应 · Bing", WebsiteCategory::search, "https://www.bing.com/",
     "Web search with images, maps and news.", "网页搜索，并提供图片、地图和资讯。",
     "Microsoft Bing"},
    {"wiki", "Wikipedia", WebsiteCategory::search, "https://www.wikipedia.org/",
     "The free encyclopedia anyone can edit.", "人人可编辑的自由百科全书。",
     "维基百科|維基百科"},
    {"reddit", "Reddit", WebsiteCategory::social, "https://www.reddit.com/",
     "Communities and discussions on every topic.", "各类话题的社区与讨论。"},
    {"x", "X", WebsiteCategory::social, "https://x.com/",
     "Short posts, news and conversations in real time.", "实时短帖、新闻与对话。",
     "Twitter"},
    {"whatsapp", "WhatsApp Web", WebsiteCategory::social, "https://web.whatsapp.com/",
     "Send WhatsApp messages from the browser.", "在浏览器中收发 WhatsApp 消息。"},
    {"tiktok", "TikTok", WebsiteCategory::media, "https://www.tiktok.com/",
     "Short videos from creators around the world.", "来自全球创作者的短视频。"},
    {"msn", "MSN", WebsiteCategory::news, "https://www.msn.com/",
     "News, weather and finance from many sources.", "汇集多方来源的新闻、天气和财经。"},
    {"yahoo", "Yahoo", WebsiteCategory::news, "https://www.yahoo.com/",
     "News, mail, finance and sports.", "新闻、邮箱、财经和体育。",
     "雅虎"},
    {"amazon", "Amazon", WebsiteCategory::shopping, "https://www.amazon.com/",
     "Online store for almost everything.", "几乎无所不卖的网上商店。",
     "亚马逊"},
    {"netflix", "Netflix", WebsiteCategory::media, "https://www.netflix.com/",
     "Stream series, films and documentaries.", "在线观看剧集、电影和纪录片。",
     "奈飞"},
    {"duckduckgo", "DuckDuckGo", WebsiteCategory::search, "https://duckduckgo.com/",
     "Private web search without tracking.", "不追踪用户的隐私搜索引擎。"},
    {"pinterest", "Pinterest", WebsiteCategory::design, "https://www.pinterest.com/",
     "Collect ideas and visual inspiration on boards.", "收集创意和视觉灵感的图板。"},
    {"apple", "Apple", WebsiteCategory::productivity, "https://www.apple.com/",
     "Apple products, support and news.", "Apple 产品、支持与新闻。",
     "苹果|Apple Newsroom|新品", "https://www.apple.com/newsroom/rss-feed.rss", WebsiteCategory::releases},
    {"microsoft", "Microsoft 365", WebsiteCategory::productivity, "https://www.microsoft365.com/",
     "Word, Excel, PowerPoint and Outlook online.", "在线使用 Word、Excel、PowerPoint 和 Outlook。",
     "微软|Word|Excel|PowerPoint", "https://www.microsoft.com/en-us/microsoft-copilot/blog/feed/", WebsiteCategory::utilities},
    {"baike", "百度百科", WebsiteCategory::search, "https://baike.baidu.com/",
     "A Chinese online encyclopedia.", "中文网络百科全书。"},
    {"sogou", "搜狗搜索", WebsiteCategory::search, "https://www.sogou.com/",
     "Chinese web search, including WeChat articles.", "中文网页搜索，可搜微信文章。"},
    {"wechat", "微信 · WeChat", WebsiteCategory::social, "https://weixin.qq.com/",
     "Messaging, calls and official accounts.", "聊天、通话和公众号。"},
    {"weibo", "微博 · Weibo", WebsiteCategory::social, "https://weibo.com/",
     "Trending topics and short posts in Chinese.", "热门话题与中文短博文。"},
    {"douban", "豆瓣 · Douban", WebsiteCategory::social, "https://www.douban.com/",
     "Reviews of books, films and music, and interest groups.", "书影音评分评论与兴趣小组。"},
    {"linkedin", "LinkedIn", WebsiteCategory::social, "https://www.linkedin.com/",
     "Professional network for careers and jobs.", "职业社交与求职招聘平台。"},
    {"qqmusic", "QQ 音乐", WebsiteCategory::media, "https://y.qq.com/",
     "Stream music, charts and playlists.", "在线音乐、排行榜和歌单。"},
    {"neteasemusic", "网易云音乐", WebsiteCategory::media, "https://music.163.com/",
     "Music streaming with playlists and comments.", "有歌单和乐评的音乐平台。"},
    {"spotify", "Spotify", WebsiteCategory::media, "https://open.spotify.com/",
     "Stream music and podcasts.", "在线收听音乐和播客。"},
    {"twitch", "Twitch", WebsiteCategory::media, "https://www.twitch.tv/",
     "Live streams of games, music and talk.", "游戏、音乐和聊天直播。"},
    {"iqiyi", "爱奇艺 · iQIYI", WebsiteCategory::media, "https://www.iqiyi.com/",
     "Chinese series, films and variety shows.", "国产剧集、电影和综艺。"},
    {"tencentvideo", "腾讯视频", WebsiteCategory::media, "https://v.qq.com/",
     "Series, films, anime and sports streams.", "剧集、电影、动漫和体育直播。"},
    {"cctv", "央视网 · CCTV", WebsiteCategory::news, "https://www.cctv.com/",
     "China Central Television news and programmes.", "中央电视台新闻与节目。"},
    {"xinhua", "新华网 · Xinhua", WebsiteCategory::news, "https://www.news.cn/",
     "News from the Xinhua News Agency.", "新华通讯社新闻。"},
    {"bbc", "BBC News", WebsiteCategory::news, "https://www.bbc.com/news",
     "World news, analysis and video from the BBC.", "BBC 国际新闻、分析和视频。",
     nullptr, "https://feeds.bbci.co.uk/news/world/rss.xml"},
    {"chinanews", "中国新闻网 · China News", WebsiteCategory::news, "https://www.chinanews.com.cn/",
     "Rolling news from China News Service.", "中国新闻社滚动新闻。",
     nullptr, "https://www.chinanews.com.cn/rss/scroll-news.xml", std::nullopt,
     "https://www.chinanews.com.cn/rss/"},
    {"chinanews-finance", "中新网财经", WebsiteCategory::finance, "https://www.chinanews.com.cn/finance/",
     "Finance and economy news from China News Service.", "中国新闻网财经与经济新闻。",
     nullptr, "https://www.chinanews.com.cn/rss/finance.xml", std::nullopt,
     "https://www.chinanews.com.cn/rss/"},
    {"bbc-business", "BBC Business", WebsiteCategory::finance, "https://www.bbc.com/business",
     "Business and economy news from the BBC.", "BBC 商业与经济新闻。",
     nullptr, "https://feeds.bbci.co.uk/news/business/rss.xml"},
    {"verge", "The Verge", WebsiteCategory::news, "https://www.theverge.com/",
     "Technology, science and culture news.", "科技、科学与文化新闻。",
     nullptr, "https://www.theverge.com/rss/index.xml"},
    {"sspai", "少数派 · SSPAI", WebsiteCategory::news, "https://sspai.com/",
     "Articles on apps, devices and digital life.", "关于应用、设备和数字生活的文章。",
     nullptr, "https://sspai.com/feed", WebsiteCategory::reading},
    {"ruanyifeng", "阮一峰的网络日志", WebsiteCategory::news, "https://www.ruanyifeng.com/blog/",
     "A personal blog on programming and technology.", "关于编程与技术的个人博客。",
     nullptr, "https://www.ruanyifeng.com/blog/atom.xml", WebsiteCategory::reading},
    {"claude", "Claude", WebsiteCategory::ai, "https://claude.ai/",
     "An AI assistant for writing, analysis and code.", "用于写作、分析和编程的 AI 助手。",
     "Anthropic"},
    {"gemini", "Gemini", WebsiteCategory::ai, "https://gemini.google.com/",
     "Google's AI assistant.", "Google 的 AI 助手。"},
    {"qwen", "千问 · Qwen", WebsiteCategory::ai, "https://www.tongyi.com/",
     "Alibaba's AI assistant and models.", "阿里巴巴的 AI 助手与大模型。",
     "通义|阿里"},
    {"doubao", "豆包 · Doubao", WebsiteCategory::ai, "https://www.doubao.com/",
     "ByteDance's AI assistant.", "字节跳动的 AI 助手。"},
    {"kimi", "Kimi", WebsiteCategory::ai, "https://www.kimi.com/",
     "An AI assistant for long documents and search.", "擅长长文档和搜索的 AI 助手。",
     "月之暗面"},
    {"yuanbao", "腾讯元宝", WebsiteCategory::ai, "https://yuanbao.tencent.com/",
     "Tencent's AI assistant.", "腾讯的 AI 助手。"},
    {"perplexity", "Perplexity", WebsiteCategory::ai, "https://www.perplexity.ai/",
     "AI answers with cited web sources.", "附带网页来源的 AI 问答。"},
    {"copilot", "Microsoft Copilot", WebsiteCategory::ai, "https://copilot.microsoft.com/",
     "Microsoft's AI assistant.", "微软的 AI 助手。"},
    {"huggingface", "Hugging Face", WebsiteCategory::development, "https://huggingface.co/",
     "Models, datasets and demos for machine learning.", "机器学习模型、数据集和演示。"},
    {"stackoverflow", "Stack Overflow", WebsiteCategory::development, "https://stackoverflow.com/",
     "Questions and answers for programmers.", "程序员问答社区。",
     nullptr, "https://stackoverflow.blog/feed/", WebsiteCategory::reading},
    {"gitee", "Gitee", WebsiteCategory::development, "https://gitee.com/",
     "Git hosting and open source projects in China.", "国内的代码托管与开源平台。",
     "码云"},
    {"gitlab", "GitLab", WebsiteCategory::development, "https://gitlab.com/",
     "Git hosting with built-in CI/CD.", "内置持续集成的代码托管平台。"},
    {"cloudflare", "Cloudflare", WebsiteCategory::development, "https://www.cloudflare.com/",
     "Network, security and edge platform.", "网络、安全与边缘计算平台。",
     nullptr, "https://blog.cloudflare.com/rss/", WebsiteCategory::releases},
    {"npm", "npm", WebsiteCategory::development, "https://www.npmjs.com/",
     "The JavaScript package registry.", "JavaScript 软件包仓库。"},
    {"pypi", "PyPI", WebsiteCategory::development, "https://pypi.org/",
     "The Python package index.", "Python 软件包索引。"},
    {"juejin", "掘金 · Juejin", WebsiteCategory::development, "https://juejin.cn/",
     "Chinese developer articles and community.", "中文开发者文章与社区。"},
    {"csdn", "CSDN", WebsiteCategory::development, "https://www.csdn.net/",
     "Chinese developer blogs and downloads.", "中文开发者博客与资源下载。"},
    {"iconfont", "Iconfont", WebsiteCategory::design, "https://www.iconfont.cn/",
     "Vector icon library from Alibaba.", "阿里巴巴矢量图标库。",
     "阿里巴巴矢量图标库"},
    {"unsplash", "Unsplash", WebsiteCategory::design, "https://unsplash.com/",
     "Free high-resolution photos.", "免费高清图片。"},
    {"behance", "Behance", WebsiteCategory::design, "https://www.behance.net/",
     "Showcase and discover creative work.", "展示和发现创意作品。"},
    {"mrrb", "美图设计室", WebsiteCategory::design, "https://www.designkit.com/",
     "Online design with templates and AI tools.", "模板与 AI 工具齐备的在线设计。"},
    {"qqdocs", "腾讯文档", WebsiteCategory::productivity, "https://docs.qq.com/",
     "Online documents and sheets for teams.", "多人协作的在线文档和表格。"},
    {"wps", "WPS Office", WebsiteCategory::productivity, "https://www.wps.com/",
     "Office suite for documents, sheets and slides.", "文字、表格和演示办公套件。"},
    {"googledocs", "Google Docs", WebsiteCategory::productivity, "https://docs.google.com/",
     "Write and edit documents together online.", "在线协作编写和编辑文档。"},
    {"dingding", "钉钉 · DingTalk", WebsiteCategory::productivity, "https://www.dingtalk.com/",
     "Team messaging, meetings and work apps.", "团队沟通、会议和办公应用。"},
    {"edx", "edX", WebsiteCategory::learning, "https://www.edx.org/",
     "Online courses from universities.", "来自大学的在线课程。"},
    {"khan", "Khan Academy", WebsiteCategory::learning, "https://www.khanacademy.org/",
     "Free lessons in maths, science and more.", "免费的数学、科学等课程。"},
    {"icourse", "中国大学 MOOC", WebsiteCategory::learning, "https://www.icourse163.org/",
     "Online courses from Chinese universities.", "国内高校的在线课程。",
     "慕课"},
    {"xuetangx", "学堂在线", WebsiteCategory::learning, "https://www.xuetangx.com/",
     "MOOCs from Tsinghua University and partners.", "清华大学及合作院校的慕课。"},
    {"overleaf", "Overleaf", WebsiteCategory::utilities, "https://www.overleaf.com/",
     "Write LaTeX documents together online.", "在线协作撰写 LaTeX 文档。"},
    {"ilovepdf", "iLovePDF", WebsiteCategory::utilities, "https://www.ilovepdf.com/",
     "Merge, split, compress and convert PDF files.", "合并、拆分、压缩和转换 PDF。"},
    {"tinypng", "TinyPNG", WebsiteCategory::utilities, "https://tinypng.com/",
     "Compress PNG, JPEG and WebP images.", "压缩 PNG、JPEG 和 WebP 图片。"},
    {"deepl", "DeepL", WebsiteCategory::utilities, "https://www.deepl.com/",
     "Machine translation of texts and documents.", "文本和文档机器翻译。"},
    {"taobao", "淘宝 · Taobao", WebsiteCategory::shopping, "https://www.taobao.com/",
     "China's large online marketplace.", "国内大型网购平台。"},
    {"jd", "京东 · JD", WebsiteCategory::shopping, "https://www.jd.com/",
     "Online shopping with fast delivery.", "配送快捷的网上商城。"},
    {"pinduoduo", "拼多多 · Pinduoduo", WebsiteCategory::shopping, "https://www.pinduoduo.com/",
     "Group buying and low prices.", "拼团购物与低价好货。"},
    {"tmall", "天猫 · Tmall", WebsiteCategory::shopping, "https://www.tmall.com/",
     "Official brand stores online.", "品牌官方旗舰店购物平台。"},
    {"ebay", "eBay", WebsiteCategory::shopping, "https://www.ebay.com/",
     "Buy and sell new and used items.", "买卖全新和二手商品。"},
    {"shopee", "Shopee", WebsiteCategory::shopping, "https://shopee.com/",
     "Online shopping across Southeast Asia.", "东南亚网购平台。"},
    {"amap", "高德地图 · Amap", WebsiteCategory::travel, "https://www.amap.com/",
     "Maps, navigation and traffic in China.", "国内地图、导航与路况。"},
    {"baidumaps", "百度地图", WebsiteCategory::travel, "https://map.baidu.com/",
     "Maps, routes and places in China.", "国内地图、路线和地点查询。"},
    {"googlemaps", "Google Maps", WebsiteCategory::travel, "https://www.google.com/maps",
     "Maps, directions and places worldwide.", "全球地图、路线和地点。"},
    {"rail12306", "铁路 12306", WebsiteCategory::travel, "https://www.12306.cn/",
     "Official China Railway ticket booking.", "中国铁路官方购票网站。"},
    {"ctrip", "携程 · Ctrip", WebsiteCategory::travel, "https://www.ctrip.com/",
     "Book flights, hotels and train tickets.", "预订机票、酒店和火车票。"},
    {"booking", "Booking.com", WebsiteCategory::travel, "https://www.booking.com/",
     "Book hotels, homes and trips.", "预订酒店、民宿和行程。"},
    {"tripadvisor", "Tripadvisor", WebsiteCategory::travel, "https://www.tripadvisor.com/",
     "Travel reviews for hotels, restaurants and sights.", "酒店、餐厅和景点的旅行点评。"},
    {"chatgpt", "ChatGPT", WebsiteCategory::ai, "https://chatgpt.com/",
     "An AI assistant for chat, writing and analysis.", "用于对话、写作和分析的 AI 助手。",
     "chatbot|写作|寫作|AI 对话|AI 對話", "https://openai.com/news/rss.xml", WebsiteCategory::releases,
     "https://openai.com/chatgpt/overview/",
     "https://help.openai.com/en/articles/7947663-chatgpt-supported-countries",
     "Available only in supported countries and territories; check the official list before signing up."},
    {"deepseek", "DeepSeek", WebsiteCategory::ai, "https://chat.deepseek.com/",
     "An AI assistant and open models from DeepSeek.", "深度求索的 AI 助手和开放模型。",
     "深度求索|模型 API", nullptr, std::nullopt, nullptr, "https://api-docs.deepseek.com/"},
    {"github", "GitHub", WebsiteCategory::development, "https://github.com/",
     "Code hosting and collaboration for developers.", "面向开发者的代码托管与协作平台。",
     nullptr, "https://github.blog/changelog/feed/", WebsiteCategory::releases, nullptr, "https://docs.github.com/"},
    {"mdn", "MDN Web Docs", WebsiteCategory::development, "https://developer.mozilla.org/",
     "Documentation for HTML, CSS and JavaScript.", "HTML、CSS 和 JavaScript 开发文档。"},
    {"figma", "Figma", WebsiteCategory::design, "https://www.figma.com/",
     "Design and prototype interfaces together.", "协作设计界面和制作原型。",
     "prototype|设计原型|設計原型|界面设计|介面設計"},
    {"canva", "Canva", WebsiteCategory::design, "https://www.canva.com/",
     "Make posters, slides and videos from templates.", "用模板制作海报、演示和视频。",
     "ai video|视频生成|影片生成|海报|海報"},
    {"notion", "Notion", WebsiteCategory::productivity, "https://www.notion.com/",
     "Notes, docs and wikis in one workspace.", "笔记、文档和知识库合一的工作空间。",
     nullptr, nullptr, std::nullopt, nullptr, "https://www.notion.com/help"},
    {"feishu", "飞书 · Feishu", WebsiteCategory::productivity, "https://www.feishu.cn/",
     "Messaging, docs and meetings for teams.", "团队沟通、文档和会议。"},
    {"coursera", "Coursera", WebsiteCategory::learning, "https://www.coursera.org/",
     "Courses and certificates from universities and companies.", "大学和企业提供的课程与证书。"},
    {"freecodecamp", "freeCodeCamp", WebsiteCategory::learning, "https://www.freecodecamp.org/",
     "Learn to code for free with projects.", "通过项目免费学编程。",
     "learn programming|编程课程|程式設計課程"},
    {"squoosh", "Squoosh", WebsiteCategory::utilities, "https://squoosh.app/",
     "Compress and convert images in the browser.", "在浏览器中压缩和转换图片。",
     "image compression|图片压缩|圖片壓縮", nullptr, std::nullopt,
     "https://github.com/GoogleChromeLabs/squoosh"},
    {"photopea", "Photopea", WebsiteCategory::utilities, "https://www.photopea.com/",
     "Edit photos and PSD files in the browser.", "在浏览器中编辑照片和 PSD 文件。",
     "image editor|psd|修图|修圖"},
};
// clang-format on

std::optional<QString> websiteCatalogText(const char* text)
{
    // Keeps "not given" apart from "empty". Null becomes an absent value, while "" would become a
    // present, empty text. That matters to the fallbacks in Website, which test for presence
    // alone: with "" as its source page, a site would return an empty official address instead of
    // going on to the help page.
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

QList<Website> websiteCatalogBuild()
{
    QList<Website> entries;
    // Room for all rows is set aside at once, so appending does not move the entries built so far.
    // std::size is unsigned and QList counts in the signed qsizetype, hence the cast.
    entries.reserve(static_cast<qsizetype>(std::size(websiteCatalogRows)));
    for (const WebsiteCatalogRow& row : websiteCatalogRows) {
        // A new value for each row, declared inside the loop. The aliases are assigned only when a
        // row has some, so a value reused across rows would pass the aliases of "google" on to
        // "youtube", the row after it.
        Website site;
        site.id = QString::fromUtf8(row.id);
        // The table holds Chinese text, so the bytes must be read as UTF-8; fromLatin1, which is
        // enough for the category names, would garble it. The source file has to stay in UTF-8 for
        // the same reason.
        site.name = QString::fromUtf8(row.name);
        site.address = QString::fromUtf8(row.address);
        // Set for each row, so filedFeedCategory has a result for each catalogue entry. Custom
        // sites made by Website::restore have no category and can give none.
        site.category = row.category;
        site.notes = QString::fromUtf8(row.notes);
        site.notesZh = websiteCatalogText(row.notesZh);
        // The test is needed because splitting an empty string gives a list with one empty alias,
        // not an empty list. Parts are not trimmed: "a|b c" gives "a" and "b c", while a blank
        // next to the bar would become part of the alias.
        if (row.aliases)
            site.aliases = QString::fromUtf8(row.aliases).split(u'|');
        site.feedUrl = websiteCatalogText(row.feedUrl);
        // Copied as it is, absent or not. Filling in the site's own category here would hide
        // whether the row named one; that choice is left to filedFeedCategory.
        site.feedCategory = row.feedCategory;
        site.sourceUrl = websiteCatalogText(row.sourceUrl);
        site.helpUrl = websiteCatalogText(row.helpUrl);
        site.region = websiteCatalogText(row.region);
        // Entries keep the order of the table, so moving a row moves the site in the list callers
        // walk through.
        entries.append(site);
    }
    return entries;
}

} // namespace

// Returned by reference, so callers share one list and should bind it to a const reference; a copy
// is cheap, because QList shares its data until one side is modified, but pointers from
// websiteCatalogEntry refer to the list kept here.
const QList<Website>& websiteCatalog()
{
    // Built when control first passes here, not at program start. The language guarantees that
    // this happens once even if several threads arrive together; the others wait until the list is
    // complete. Being const, it is never detached or reallocated, so references and pointers to
    // its entries stay valid until static objects are destroyed at exit.
    static const QList<Website> catalog = websiteCatalogBuild();
    return catalog;
}

// The pointer belongs to the catalogue: callers must not delete it, and must test it for null
// before use. Ids of cited sources, which begin with "ai:", are not found here, since no row has
// an id of that form.
const Website* websiteCatalogEntry(QStringView id)
{
    // The loop variable has to be a reference, because its address is returned below; with a copy,
    // the pointer would dangle as soon as the function ended. The search is linear, which suits a
    // table of this size and needs no index to be kept in step with the rows.
    for (const Website& site : websiteCatalog()) {
        // Exact and case-sensitive, and tested against the id alone: "github" finds its entry,
        // while "GitHub", which is the name in that row, does not. Aliases are not consulted
        // either.
        if (site.id == id)
            return &site;
    }
    // An empty id ends here too, because no row has one.
    return nullptr;
}

} // namespace velk
