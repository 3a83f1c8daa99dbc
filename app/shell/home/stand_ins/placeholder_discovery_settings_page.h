#pragma once

#include "features/ai/presentation/ai_full_page.h"

namespace velk {

// The discovery settings page until product discovery lands: its title and back, nothing else.
class PlaceholderDiscoverySettingsPage : public AiFullPage {
    Q_OBJECT
public:
    explicit PlaceholderDiscoverySettingsPage(QWidget* parent = nullptr);
};

} // namespace velk
