#pragma once

#include "core/localization/app_language.h"
#include "core/widgets/app_dropdown.h"

namespace velk {

// The language menu button: all seventeen choices, the device's first, each named in its own
// script; the one in force carries the check mark. Calls back with the chosen language, also when
// it is the one in force.
class LanguageButton : public AppDropdown<AppLanguage> {
    Q_OBJECT
public:
    LanguageButton(AppLanguage language, std::function<void(AppLanguage)> onSelected,
                   QWidget* parent = nullptr);

    void setLanguage(AppLanguage language) { setCurrent(language); }
    AppLanguage language() const { return current(); }

    static QString label(AppLanguage language);
};

} // namespace velk
