#include "settings/settings.h"

namespace velkor {

// Holds its defaults before any static constructor runs, the library-load step's included.
constinit Settings settings;

void restoreDefaultSettings() noexcept {
    const Settings defaults;
    settings.PEnabled.publish(defaults.PEnabled);
    settings.PMaxspeed.publish(defaults.PMaxspeed);
    settings.Pdecelerate.publish(defaults.Pdecelerate);
    settings.Margin.publish(defaults.Margin);
    settings.BarFullGauge.publish(defaults.BarFullGauge);
    settings.BarFullNumber.publish(defaults.BarFullNumber);
    settings.DIR.publish(defaults.DIR);
    settings.EBEnabled.publish(defaults.EBEnabled);
    settings.WarningPattern.publish(defaults.WarningPattern);
}

}  // namespace velkor
