/*
 * Gathers a page's services: it starts from the installed override, if there is one, and fills the
 * fields still empty from the application or the system. The override is one process-wide slot
 * that ScopedWisdomPageServices replaces in its constructor and puts back in its destructor, so
 * nested scopes must end in reverse order of creation.
 */
#include "features/wisdom/presentation/wisdom_page_services.h"

#include "core/app_services/app_lifecycle.h"
#include "core/app_services/app_preferences.h"
#include "core/system/secure_random.h"
#include "core/time/clock.h"

namespace velk {

namespace {

std::optional<WisdomPageServices>& wisdomPageServicesOverride()
{
    static std::optional<WisdomPageServices> installed;
    return installed;
}

} // namespace

WisdomPageServices WisdomPageServices::of(const QWidget* widget)
{
    WisdomPageServices services;
    if (const auto& installed = wisdomPageServicesOverride())
        services = *installed;
    // Fields are checked one by one, so an override that sets just a clock still gets its
    // preferences looked up from the widget.
    if (!services.preferences)
        services.preferences = AppPreferences::of(widget);
    if (!services.lifecycle)
        services.lifecycle = AppLifecycle::of(widget);
    if (!services.clock) {
        static const auto systemClock = std::make_shared<const SystemClock>();
        services.clock = systemClock;
    }
    if (!services.random) {
        // The process-wide source outlives every page; the pointer only borrows it.
        services.random = std::shared_ptr<SecureRandom>(&systemSecureRandom(), [](SecureRandom*) {});
    }
    return services;
}

ScopedWisdomPageServices::ScopedWisdomPageServices(WisdomPageServices services)
    : m_previous(wisdomPageServicesOverride())
{
    wisdomPageServicesOverride() = std::move(services);
}

ScopedWisdomPageServices::~ScopedWisdomPageServices()
{
    wisdomPageServicesOverride() = std::move(m_previous);
}

} // namespace velk
