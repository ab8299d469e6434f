#pragma once
#include "platform/picture/circle_a.h"
