#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct QMetaObject;
class QWidget;

namespace velk {

// A theme's style sheet taken apart by rule, so that a theme change can restyle only the widgets the
// sheet colours, each with the rules that can reach it: Qt polishes again every widget under a
// widget whose sheet changes, and parses a sheet once for each widget that carries it, so a whole
// sheet on a page costs its every widget and a whole sheet on each styled widget its parse.
//
// It reads the sheets appStyleSheet writes: one rule a line, "selectors { declarations }".
class SheetRules {
public:
    explicit SheetRules(const QString& sheet);

    // Whether a rule that names a colour, a tinted icon or a text size can match the widget, or a
    // widget inside it (a rule such as "QComboBox QAbstractItemView"). The other rules are the same
    // in every theme, so a widget that only they reach keeps its look through a theme change.
    bool themes(const QWidget* widget) const;
    // The rules that can match a widget of the widget's class or a widget inside it, in the sheet's
    // order: on the widget itself they override any sheet it inherits as the whole sheet would.
    const QString& rulesFor(const QWidget* widget) const;
    // The rules without a colour, an icon or a text size, whole; for a check that they never differ
    // between themes.
    QStringList constantRules() const;

private:
    struct Selector {
        QByteArray last;              // the type of the last compound; empty for any
        QList<QByteArray> attributes; // what the last compound asks of the widget's properties
        QList<QByteArray> ancestors;  // the types of the compounds before the last
    };
    struct Rule {
        QString text;
        QList<Selector> selectors;
        bool themed = false;
    };
    // What a class can be reached by, worked out once a class.
    struct Reach {
        bool always = false;                    // a themed rule matches it whatever its properties
        QList<QList<QByteArray>> attributeSets; // or one of these sets of properties is there
        QString rules;
    };

    const Reach& reachOf(const QMetaObject* meta) const;

    QList<Rule> m_rules;
    mutable QHash<const QMetaObject*, Reach> m_reach;
};

} // namespace velk
