#pragma once

#include "features/web_directory/domain/website.h"

#include <QList>

namespace velk {

// The built-in catalogue: 102 services in their fixed order, fourteen of them with a feed. Made
// once from one constant table; nothing changes it at run time.
const QList<Website>& websiteCatalog();

// The catalogue entry with that id; none for any other id.
const Website* websiteCatalogEntry(QStringView id);

} // namespace velk
