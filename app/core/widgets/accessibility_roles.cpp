/*
 * Stores each widget's role in a dynamic property, which roleFactory reads back when Qt asks for
 * the widget's accessible interface. A widget without the property gets null here, which leaves Qt
 * to its other factories.
 */
#include "core/widgets/accessibility_roles.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

namespace velk {

namespace {

const char* const kRoleProperty = "velkAccessibleRole";

class RoleAccessible : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // A name set on the widget wins; otherwise the "text" property is read, giving an
            // empty string where there is none.
            if (!name.isEmpty())
                return name;
            return widget()->property("text").toString();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        // The base state carries no check state, so it is added here for checkable buttons only.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget());
            button && button->isCheckable()) {
            st.checkable = true;
            st.checked = button->isChecked();
        }
        return st;
    }
};

QAccessibleInterface* roleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    // The static's initialiser runs at the first call only, so later calls just set the property.
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // Qt caches an interface once created, so the role must be set before the widget's interface
    // is first queried.
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

void announce(QWidget* widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent nameChanged(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent alert(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace velk
