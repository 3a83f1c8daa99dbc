#pragma once

#include "features/toolbox/application/text_model.h"

#include <QList>
#include <QString>

namespace velk {

// One problem found in the JSON tool's text.
struct JsonIssue {
    int line = 1;
    int column = 1;
    QString message;
};

// What the JSON tool needs to know of its text: whether there is anything but white space, and
// the problems found. The JSON inspector builds the full inspection; until then the parser's
// first error stands for the list.
struct JsonInspection {
    bool hasText = false;
    QList<JsonIssue> issues;

    bool valid() const { return hasText && issues.isEmpty(); }
};

// The JSON tool's text, with its inspection worked out again only when the text has changed.
class JsonEditingController : public TextModel {
    Q_OBJECT
public:
    explicit JsonEditingController(QObject* parent = nullptr);

    const JsonInspection& inspection();

private:
    bool m_stale = true;
    JsonInspection m_inspection;
};

} // namespace velk
