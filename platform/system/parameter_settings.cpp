// The parameter settings the editor last told.
#include "platform/system/parameter_settings.h"

namespace {

std::string& settingsInForce() {
  static std::string settings;
  return settings;
}

}  // namespace

void reportParameterSettings(const std::string& settings) { settingsInForce() = settings; }
const std::string& parameterSettings() { return settingsInForce(); }
