#include "features/wisdom/domain/wisdom_text.h"

#include "core/localization/localization.h"

#include <algorithm>

namespace velk {

namespace {

// Only the characters the wisdom texts and the toolbox's wisdom labels need; one character to one,
// so words such as 历史 and 日历 both take 歷.
constexpr std::array<WisdomTraditionalPair, 257> wisdomTraditionalPairs{{
    {u'\u4E0E', u'\u8207'}, {u'\u4E13', u'\u5C08'}, {u'\u4E1C', u'\u6771'},
    {u'\u4E24', u'\u5169'}, {u'\u4E2A', u'\u500B'}, {u'\u4E3A', u'\u70BA'},
    {u'\u4E3E', u'\u8209'}, {u'\u4E48', u'\u9EBC'}, // 与與 专專 东東 两兩 个個 为為 举舉 么麼
    {u'\u4E49', u'\u7FA9'}, {u'\u4E50', u'\u6A02'}, {u'\u4E60', u'\u7FD2'},
    {u'\u4E66', u'\u66F8'}, {u'\u4E70', u'\u8CB7'}, {u'\u4E89', u'\u722D'},
    {u'\u4E8E', u'\u65BC'}, {u'\u4EC5', u'\u50C5'}, // 义義 乐樂 习習 书書 买買 争爭 于於 仅僅
    {u'\u4ECE', u'\u5F9E'}, {u'\u4EEC', u'\u5011'}, {u'\u4F1A', u'\u6703'},
    {u'\u4F20', u'\u50B3'}, {u'\u4F53', u'\u9AD4'}, {u'\u4FA7', u'\u5074'},
    {u'\u513F', u'\u5152'}, {u'\u5151', u'\u514C'}, // 从從 们們 会會 传傳 体體 侧側 儿兒 兑兌
    {u'\u5173', u'\u95DC'}, {u'\u5174', u'\u8208'}, {u'\u517B', u'\u990A'},
    {u'\u5185', u'\u5167'}, {u'\u5199', u'\u5BEB'}, {u'\u51B2', u'\u885D'},
    {u'\u51B3', u'\u6C7A'}, {u'\u51CF', u'\u6E1B'}, // 关關 兴興 养養 内內 写寫 冲衝 决決 减減
    {u'\u51E0', u'\u5E7E'}, {u'\u51ED', u'\u6191'}, {u'\u51FB', u'\u64CA'},
    {u'\u5219', u'\u5247'}, {u'\u521B', u'\u5275'}, {u'\u522B', u'\u5225'},
    {u'\u529E', u'\u8FA6'}, {u'\u52A1', u'\u52D9'}, // 几幾 凭憑 击擊 则則 创創 别別 办辦 务務
    {u'\u52A8', u'\u52D5'}, {u'\u52BF', u'\u52E2'}, {u'\u5355', u'\u55AE'},
    {u'\u5386', u'\u6B77'}, {u'\u538B', u'\u58D3'}, {u'\u53C2', u'\u53C3'},
    {u'\u53CC', u'\u96D9'}, {u'\u53D1', u'\u767C'}, // 动動 势勢 单單 历歷 压壓 参參 双雙 发發
    {u'\u53D8', u'\u8B8A'}, {u'\u53F0', u'\u81FA'}, {u'\u540E', u'\u5F8C'},
    {u'\u542C', u'\u807D'}, {u'\u54CD', u'\u97FF'}, {u'\u56E2', u'\u5718'},
    {u'\u56ED', u'\u5712'}, {u'\u56FE', u'\u5716'}, // 变變 台臺 后後 听聽 响響 团團 园園 图圖
    {u'\u5757', u'\u584A'}, {u'\u575A', u'\u5805'}, {u'\u58F0', u'\u8072'},
    {u'\u58F6', u'\u58FA'}, {u'\u5904', u'\u8655'}, {u'\u5907', u'\u5099'},
    {u'\u590D', u'\u5FA9'}, {u'\u591F', u'\u5920'}, // 块塊 坚堅 声聲 壶壺 处處 备備 复復 够夠
    {u'\u5934', u'\u982D'}, {u'\u593A', u'\u596A'}, {u'\u5B66', u'\u5B78'},
    {u'\u5B9E', u'\u5BE6'}, {u'\u5BF9', u'\u5C0D'}, {u'\u5BFB', u'\u5C0B'},
    {u'\u5C06', u'\u5C07'}, {u'\u5C1D', u'\u5617'}, // 头頭 夺奪 学學 实實 对對 寻尋 将將 尝嘗
    {u'\u5C3D', u'\u76E1'}, {u'\u5E26', u'\u5E36'}, {u'\u5E2E', u'\u5E6B'},
    {u'\u5E76', u'\u4E26'}, {u'\u5E93', u'\u5EAB'}, {u'\u5E94', u'\u61C9'},
    {u'\u5F00', u'\u958B'}, {u'\u5F20', u'\u5F35'}, // 尽盡 带帶 帮幫 并並 库庫 应應 开開 张張
    {u'\u5F2F', u'\u5F4E'}, {u'\u5F52', u'\u6B78'}, {u'\u5F53', u'\u7576'},
    {u'\u5F84', u'\u5F91'}, {u'\u5FC6', u'\u61B6'}, {u'\u603B', u'\u7E3D'},
    {u'\u6073', u'\u61C7'}, {u'\u60CA', u'\u9A5A'}, // 弯彎 归歸 当當 径徑 忆憶 总總 恳懇 惊驚
    {u'\u60EF', u'\u6163'}, {u'\u613F', u'\u9858'}, {u'\u6237', u'\u6236'},
    {u'\u6267', u'\u57F7'}, {u'\u6270', u'\u64FE'}, {u'\u62A4', u'\u8B77'},
    {u'\u62C5', u'\u64D4'}, {u'\u62E2', u'\u650F'}, // 惯慣 愿願 户戶 执執 扰擾 护護 担擔 拢攏
    {u'\u62E9', u'\u64C7'}, {u'\u6325', u'\u63EE'}, {u'\u635F', u'\u640D'},
    {u'\u6362', u'\u63DB'}, {u'\u636E', u'\u64DA'}, {u'\u63B7', u'\u64F2'},
    {u'\u6446', u'\u64FA'}, {u'\u644A', u'\u6524'}, // 择擇 挥揮 损損 换換 据據 掷擲 摆擺 摊攤
    {u'\u6491', u'\u6490'}, {u'\u6512', u'\u6522'}, {u'\u6570', u'\u6578'},
    {u'\u65E0', u'\u7121'}, {u'\u65E7', u'\u820A'}, {u'\u65F6', u'\u6642'},
    {u'\u6682', u'\u66AB'}, {u'\u673A', u'\u6A5F'}, // 撑撐 攒攢 数數 无無 旧舊 时時 暂暫 机機
    {u'\u6742', u'\u96DC'}, {u'\u6761', u'\u689D'}, {u'\u6765', u'\u4F86'},
    {u'\u6807', u'\u6A19'}, {u'\u6811', u'\u6A39'}, {u'\u6837', u'\u6A23'},
    {u'\u6865', u'\u6A4B'}, {u'\u68C0', u'\u6AA2'}, // 杂雜 条條 来來 标標 树樹 样樣 桥橋 检檢
    {u'\u69DB', u'\u6ABB'}, {u'\u6B22', u'\u6B61'}, {u'\u6C14', u'\u6C23'},
    {u'\u6C9F', u'\u6E9D'}, {u'\u6CA1', u'\u6C92'}, {u'\u6D4B', u'\u6E2C'},
    {u'\u6E10', u'\u6F38'}, {u'\u6E29', u'\u6EAB'}, // 槛檻 欢歡 气氣 沟溝 没沒 测測 渐漸 温溫
    {u'\u6EE1', u'\u6EFF'}, {u'\u706F', u'\u71C8'}, {u'\u70B9', u'\u9EDE'},
    {u'\u70ED', u'\u71B1'}, {u'\u7231', u'\u611B'}, {u'\u72B9', u'\u7336'},
    {u'\u72EC', u'\u7368'}, {u'\u72EE', u'\u7345'}, // 满滿 灯燈 点點 热熱 爱愛 犹猶 独獨 狮獅
    {u'\u732E', u'\u737B'}, {u'\u73AF', u'\u74B0'}, {u'\u73B0', u'\u73FE'},
    {u'\u7545', u'\u66A2'}, {u'\u76CF', u'\u76DE'}, {u'\u7740', u'\u8457'},
    {u'\u786E', u'\u78BA'}, {u'\u788D', u'\u7919'}, // 献獻 环環 现現 畅暢 盏盞 着著 确確 碍礙
    {u'\u79BB', u'\u96E2'}, {u'\u79EF', u'\u7A4D'}, {u'\u7A33', u'\u7A69'},
    {u'\u7B14', u'\u7B46'}, {u'\u7B7E', u'\u7C64'}, {u'\u7B80', u'\u7C21'},
    {u'\u7BEE', u'\u7C43'}, {u'\u7C7B', u'\u985E'}, // 离離 积積 稳穩 笔筆 签籤 简簡 篮籃 类類
    {u'\u7D27', u'\u7DCA'}, {u'\u7EA6', u'\u7D04'}, {u'\u7EB8', u'\u7D19'},
    {u'\u7EBF', u'\u7DDA'}, {u'\u7EC3', u'\u7DF4'}, {u'\u7EC6', u'\u7D30'},
    {u'\u7ECF', u'\u7D93'}, {u'\u7ED3', u'\u7D50'}, // 紧緊 约約 纸紙 线線 练練 细細 经經 结結
    {u'\u7ED9', u'\u7D66'}, {u'\u7EDF', u'\u7D71'}, {u'\u7EE7', u'\u7E7C'},
    {u'\u7EED', u'\u7E8C'}, {u'\u7EF4', u'\u7DAD'}, {u'\u7F13', u'\u7DE9'},
    {u'\u7F16', u'\u7DE8'}, {u'\u8054', u'\u806F'}, // 给給 统統 继繼 续續 维維 缓緩 编編 联聯
    {u'\u811A', u'\u8173'}, {u'\u817E', u'\u9A30'}, {u'\u8282', u'\u7BC0'},
    {u'\u8651', u'\u616E'}, {u'\u874E', u'\u880D'}, {u'\u8865', u'\u88DC'},
    {u'\u89C1', u'\u898B'}, {u'\u89C2', u'\u89C0'}, // 脚腳 腾騰 节節 虑慮 蝎蠍 补補 见見 观觀
    {u'\u89C4', u'\u898F'}, {u'\u8BA1', u'\u8A08'}, {u'\u8BA2', u'\u8A02'},
    {u'\u8BA4', u'\u8A8D'}, {u'\u8BA9', u'\u8B93'}, {u'\u8BAE', u'\u8B70'},
    {u'\u8BB0', u'\u8A18'}, {u'\u8BB2', u'\u8B1B'}, // 规規 计計 订訂 认認 让讓 议議 记記 讲講
    {u'\u8BB8', u'\u8A31'}, {u'\u8BBE', u'\u8A2D'}, {u'\u8BC6', u'\u8B58'},
    {u'\u8BD1', u'\u8B6F'}, {u'\u8BD5', u'\u8A66'}, {u'\u8BDA', u'\u8AA0'},
    {u'\u8BDD', u'\u8A71'}, {u'\u8BF4', u'\u8AAA'}, // 许許 设設 识識 译譯 试試 诚誠 话話 说說
    {u'\u8BF7', u'\u8ACB'}, {u'\u8BFA', u'\u8AFE'}, {u'\u8BFB', u'\u8B80'},
    {u'\u8C01', u'\u8AB0'}, {u'\u8C03', u'\u8ABF'}, {u'\u8C08', u'\u8AC7'},
    {u'\u8C0A', u'\u8ABC'}, {u'\u8C22', u'\u8B1D'}, // 请請 诺諾 读讀 谁誰 调調 谈談 谊誼 谢謝
    {u'\u8C28', u'\u8B39'}, {u'\u8D1F', u'\u8CA0'}, {u'\u8D21', u'\u8CA2'},
    {u'\u8D22', u'\u8CA1'}, {u'\u8D34', u'\u8CBC'}, {u'\u8D39', u'\u8CBB'},
    {u'\u8D44', u'\u8CC7'}, {u'\u8D4F', u'\u8CDE'}, // 谨謹 负負 贡貢 财財 贴貼 费費 资資 赏賞
    {u'\u8F6C', u'\u8F49'}, {u'\u8F7B', u'\u8F15'}, {u'\u8F85', u'\u8F14'},
    {u'\u8F93', u'\u8F38'}, {u'\u8F9E', u'\u8FAD'}, {u'\u8FB9', u'\u908A'},
    {u'\u8FBE', u'\u9054'}, {u'\u8FC7', u'\u904E'}, // 转轉 轻輕 辅輔 输輸 辞辭 边邊 达達 过過
    {u'\u8FC8', u'\u9081'}, {u'\u8FD8', u'\u9084'}, {u'\u8FD9', u'\u9019'},
    {u'\u8FDB', u'\u9032'}, {u'\u8FDC', u'\u9060'}, {u'\u8FDE', u'\u9023'},
    {u'\u9002', u'\u9069'}, {u'\u9009', u'\u9078'}, // 迈邁 还還 这這 进進 远遠 连連 适適 选選
    {u'\u91C7', u'\u63A1'}, {u'\u91CA', u'\u91CB'}, {u'\u91CC', u'\u88E1'},
    {u'\u949F', u'\u9418'}, {u'\u94B1', u'\u9322'}, {u'\u94DC', u'\u9285'},
    {u'\u94FA', u'\u92EA'}, {u'\u9500', u'\u92B7'}, // 采採 释釋 里裡 钟鐘 钱錢 铜銅 铺鋪 销銷
    {u'\u957F', u'\u9577'}, {u'\u95E8', u'\u9580'}, {u'\u95EE', u'\u554F'},
    {u'\u95F4', u'\u9593'}, {u'\u9605', u'\u95B1'}, {u'\u961F', u'\u968A'},
    {u'\u9633', u'\u967D'}, {u'\u9634', u'\u9670'}, // 长長 门門 问問 间間 阅閱 队隊 阳陽 阴陰
    {u'\u9635', u'\u9663'}, {u'\u9645', u'\u969B'}, {u'\u968F', u'\u96A8'},
    {u'\u96BE', u'\u96E3'}, {u'\u9759', u'\u975C'}, {u'\u9875', u'\u9801'},
    {u'\u9879', u'\u9805'}, {u'\u987A', u'\u9806'}, // 阵陣 际際 随隨 难難 静靜 页頁 项項 顺順
    {u'\u987E', u'\u9867'}, {u'\u9884', u'\u9810'}, {u'\u9898', u'\u984C'},
    {u'\u989D', u'\u984D'}, {u'\u98CE', u'\u98A8'}, {u'\u9A8C', u'\u9A57'},
    {u'\u9C7C', u'\u9B5A'}, {u'\u9C9C', u'\u9BAE'}, // 顾顧 预預 题題 额額 风風 验驗 鱼魚 鲜鮮
    {u'\u9F50', u'\u9F4A'},                         // 齐齊
}};

constexpr bool wisdomTableIsSorted()
{
    for (std::size_t i = 1; i < wisdomTraditionalPairs.size(); ++i) {
        if (wisdomTraditionalPairs[i - 1].first >= wisdomTraditionalPairs[i].first)
            return false;
    }
    return true;
}
static_assert(wisdomTableIsSorted(), "the lookup below is a binary search");

} // namespace

const std::array<WisdomTraditionalPair, 257>& wisdomTraditionalTable()
{
    return wisdomTraditionalPairs;
}

QString wisdomTraditional(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* target = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const auto it = std::lower_bound(
            wisdomTraditionalPairs.begin(), wisdomTraditionalPairs.end(), unit,
            [](const WisdomTraditionalPair& pair, char16_t key) { return pair.first < key; });
        target[i] = QChar(it != wisdomTraditionalPairs.end() && it->first == unit ? it->second : unit);
    }
    return out;
}

QString wisdomLocaleText(QStringView localeName, const BilingualText& text)
{
    if (!localeName.startsWith(u"zh"))
        return text.en;
    if (localeName.contains(u"Hant"))
        return wisdomTraditional(text.zh);
    return text.zh;
}

QString wisdomText(const BilingualText& text)
{
    return wisdomLocaleText(l10n().localeTag(), text);
}

} // namespace velk
