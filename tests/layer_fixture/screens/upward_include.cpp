// A screen that reaches up into the Run: the layer check must refuse it.
#include "pipeline/run_training.h"
