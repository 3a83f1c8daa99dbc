#pragma once

#include "core/system/enum_table.h"

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace velk {

// The public stores and repositories a finding may come from, in the order prompts, chips and
// brief sections list them.
enum class ProductSource { googlePlay, github, appStore, xiaomi, appGallery, microsoftStore, fDroid };

inline constexpr std::array<ProductSource, 7> allProductSources{
    ProductSource::googlePlay, ProductSource::github,         ProductSource::appStore, ProductSource::xiaomi,
    ProductSource::appGallery, ProductSource::microsoftStore, ProductSource::fDroid};
static_assert(listsEveryMemberInOrder(allProductSources, ProductSource::fDroid));

QString productSourceName(ProductSource source);
QString productSourceLabel(ProductSource source);
// The one host of the store's product pages; identify accepts no other.
QString productSourceHost(ProductSource source);
// Tried first by the research.
bool productSourcePrimary(ProductSource source);

// A product page recognised as one source's: the source and the product's id there.
struct ProductIdentity {
    ProductSource source;
    QString id;
    friend bool operator==(const ProductIdentity&, const ProductIdentity&) = default;
};

// The source and product id of a direct product page; none for anything else (search pages,
// profiles, another scheme or port, user information even when empty, a "." or ".." path segment
// plain or percent-encoded). Patterns are case-sensitive and ASCII.
std::optional<ProductIdentity> identifyProductSource(const QUrl& url);

} // namespace velk
