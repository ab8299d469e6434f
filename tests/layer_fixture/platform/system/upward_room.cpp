// The process's room reaching up into what a session keeps: the layer check must refuse it.
#include "platform/session/screenshots.h"
