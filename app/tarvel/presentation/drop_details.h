#pragma once

#include "tarvel/domain/drop_item_preview.h"
#include "tarvel/domain/drop_kinds.h"
#include "tarvel/presentation/drop_items.h"

#include <QCoroTask>
#include <QList>
#include <QPointF>

#include <functional>

namespace velk::tarvel {

// What a target is told while a drag hovers over it.
struct DragDetails {
    QList<DropItemPreview> items;
    QPointF localPosition;  // in the target's own coordinates
    QPointF globalPosition; // in the view

    QString toString() const;
};

// What a target receives at the drop: every dropped item, in the order of the drop.
struct DropDetails {
    DropItems items;
    QPointF localPosition;
    QPointF globalPosition;
    DropOperation operation = DropOperation::copy;

    QString toString() const;
};

// A target's drop callback; the drop handling waits for its task. Take the details by value: the
// callback may outlive the call that started it.
using DropCallback = std::function<QCoro::Task<>(DropDetails details)>;

// "Offset(1.0, 2.0)".
QString offsetText(QPointF offset);

} // namespace velk::tarvel
