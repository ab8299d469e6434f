// Two headers of one room that include each other: the layer check must refuse the circle.
#pragma once
#include "platform/picture/circle_b.h"
