/*
 * Fills every display pointer with a no-op, so callers need no null check.
 */
#include "core/network_display.h"

namespace {
void drawNothing() {}
}  // namespace

NetworkDisplay noNetworkDisplay() { return {drawNothing, drawNothing, drawNothing, drawNothing}; }

NetworkDisplay networkDisplay = noNetworkDisplay();
