/*
 * Splits a style sheet into rules, one a line, and matches them against widgets by class name. The
 * constructor does the parsing, and both widget queries go through reachOf, which works out a
 * class's answer at the first ask and keeps it by meta-object. What depends on the single widget,
 * its properties, is looked up afresh in themes. Matching is loose: states, object names and
 * attribute values are ignored, so a rule may be counted that does not apply.
 */
#include "core/design/sheet_rules.h"

#include <QMetaObject>
#include <QStringList>
#include <QWidget>

namespace velk {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The class names a style sheet knows a class by; a tool tip's label goes by the tool tip's name.
QList<QByteArray> namesOf(const QMetaObject* meta)
{
    if (qstrcmp(meta->className(), "QTipLabel") == 0)
        return {QByteArrayLiteral("QToolTip")};
    QList<QByteArray> names;
    // Base classes count too, so a QWidget rule reaches its subclasses. Style sheets write a
    // namespace's colons as dashes: velk::Card becomes velk--Card.
    for (; meta; meta = meta->superClass())
        names.append(QByteArray(meta->className()).replace(':', '-'));
    return names;
}

} // namespace

SheetRules::SheetRules(const QString& sheet)
{
    for (const QString& line : sheet.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int open = line.indexOf(QLatin1Char('{'));
        if (open < 0)
            continue;
        Rule rule;
        rule.text = line;
        const QString body = line.mid(open);
        // Only these marks make a rule themed; a colour spelled as a name would count as constant.
        // The selectors are left out of the search, since a # there is an object name.
        rule.themed = body.contains(QLatin1String("rgba(")) || body.contains(QLatin1String("url(")) ||
                      body.contains(QLatin1Char('#')) || body.contains(QLatin1String("font-size"));
        for (const QString& part : line.left(open).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Selector selector;
            // Compounds are apart by spaces or a child mark; each starts with its type, if any.
            QString spaced = part;
            spaced.replace(QLatin1Char('>'), QLatin1Char(' '));
            const QStringList compounds = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // "QComboBox > QListView[flat]:hover" gives the ancestor QComboBox, the last type
            // QListView and the attribute flat.
            for (int c = 0; c < compounds.size(); ++c) {
                const QString& compound = compounds.at(c);
                int end = 0;
                while (end < compound.size() && isNameChar(compound.at(end)))
                    ++end;
                const QByteArray type = compound.left(end).toLatin1();
                if (c + 1 < compounds.size()) {
                    if (!type.isEmpty())
                        selector.ancestors.append(type);
                    continue;
                }
                selector.last = type;
                for (int at = compound.indexOf(QLatin1Char('[')); at >= 0;
                     at = compound.indexOf(QLatin1Char('['), at + 1)) {
                    int stop = at + 1;
                    while (stop < compound.size() && isNameChar(compound.at(stop)))
                        ++stop;
                    selector.attributes.append(compound.mid(at + 1, stop - at - 1).toLatin1());
                }
            }
            rule.selectors.append(selector);
        }
        m_rules.append(rule);
    }
}

// The reference points into the hash, so it must be used before another class is looked up, which
// may insert and move the entries.
const SheetRules::Reach& SheetRules::reachOf(const QMetaObject* meta) const
{
    auto found = m_reach.constFind(meta);
    if (found != m_reach.constEnd())
        return *found;
    const QList<QByteArray> names = namesOf(meta);
    Reach reach;
    for (const Rule& rule : m_rules) {
        bool mentioned = false;
        for (const Selector& selector : rule.selectors) {
            const bool last = selector.last.isEmpty() || names.contains(selector.last);
            // A type named before the last compound is a widget whose inside the rule styles.
            bool inside = false;
            for (const QByteArray& type : selector.ancestors)
                inside = inside || names.contains(type);
            mentioned = mentioned || last || inside;
            if (!rule.themed)
                continue;
            // An inner widget's attributes cannot be checked from here, so an ancestor match
            // counts whatever they ask.
            if (inside || (last && selector.attributes.isEmpty()))
                reach.always = true;
            else if (last)
                reach.attributeSets.append(selector.attributes);
        }
        // Constant rules are kept as well, and a rule is added once however many of its selectors
        // match.
        if (mentioned)
            reach.rules += rule.text + QLatin1Char('\n');
    }
    return *m_reach.insert(meta, reach);
}

bool SheetRules::themes(const QWidget* widget) const
{
    const Reach& reach = reachOf(widget->metaObject());
    if (reach.always)
        return true;
    for (const QList<QByteArray>& attributes : reach.attributeSets) {
        // A property set to false still counts as present.
        bool all = true;
        for (const QByteArray& name : attributes)
            all = all && widget->property(name.constData()).isValid();
        if (all)
            return true;
    }
    return false;
}

const QString& SheetRules::rulesFor(const QWidget* widget) const
{
    return reachOf(widget->metaObject()).rules;
}

QStringList SheetRules::constantRules() const
{
    QStringList constant;
    for (const Rule& rule : m_rules) {
        if (!rule.themed)
            constant.append(rule.text);
    }
    return constant;
}

} // namespace velk
