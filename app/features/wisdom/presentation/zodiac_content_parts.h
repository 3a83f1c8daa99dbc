#pragma once

#include "features/wisdom/presentation/wisdom_painters.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace velk {

class WisdomCard;

// Small pieces the zodiac page's files share.

// The English or Chinese text for a catalog locale name, and for the catalog in force.
QString zodiacPick(QStringView locale, const char* en, const char* zh);
QString zodiacUi(const char* en, const char* zh);
// A wisdom card with its column, for filling in place.
WisdomCard* zodiacCard(const QString& title, const QString& name, QVBoxLayout** body,
                       std::optional<WisdomWatermarkKind> motif = std::nullopt);
// A date as the catalog's locale writes it, in full or as year, month and day.
QString zodiacDate(const QDate& date, bool full);

} // namespace velk
