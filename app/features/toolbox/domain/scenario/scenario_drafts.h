#pragma once

#include "features/toolbox/domain/calculation/length_unit.h"
#include "features/toolbox/domain/qr/tool_qr.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velk {

class SecureRandom;

// Inputs and results of the three scenario flows of one work mode. The dashboard keeps one per
// mode in memory so leaving a mode and coming back shows the same state; never stored.
struct TripDraft {
    QString distanceText;
    QString consumptionText;
    QString priceText;
    LengthUnit unit = LengthUnit::kilometer;
    bool roundTrip = false;

    // Kilometres of the typed distance, none when it is empty or unusable.
    std::optional<double> kilometres() const;
    // The distance field's error: text typed that gives no kilometres.
    bool distanceInvalid() const;
};

struct CheckInResult {
    QString address;
    QrSymbol symbol;
};

enum class CheckInProblem { none, link, tooLong };

struct CheckInDraft {
    QString eventName;
    QString link;
    std::optional<CheckInResult> result;

    // A new link invalidates the code made from the old one; a new name does not.
    void setLink(const QString& text);
    // Accepts the link and encodes it, or clears the result and says why not.
    CheckInProblem generate();
};

enum class GroupsProblem { none, tooFewPeople, duplicates };

struct GroupsDraft {
    QString namesText;
    int groupCount = 2;
    std::optional<QList<QStringList>> groups;

    void setNames(const QString& text);
    void setGroupCount(int count);
    // Deals the listed names anew; on failure the groups are cleared and the reason given.
    GroupsProblem generate(SecureRandom& random);
};

struct ScenarioDrafts {
    TripDraft trip;
    CheckInDraft checkIn;
    GroupsDraft groups;
};

} // namespace velk
