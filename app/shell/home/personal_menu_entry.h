#pragma once

#include "core/widgets/navigation_entry.h"

namespace velk {

// One entry of the personal menu: an outlined card holding one row (icon, title with an optional
// subtitle, forward arrow); the whole row opens the entry's page.
class PersonalMenuEntry : public NavigationEntry {
    Q_OBJECT
public:
    explicit PersonalMenuEntry(AppIcon icon, QWidget* parent = nullptr)
        : NavigationEntry(icon, Frame::ownCard, parent)
    {
    }
};

} // namespace velk
