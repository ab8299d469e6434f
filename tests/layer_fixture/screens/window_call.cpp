// A screen that talks to the window system itself: the layer check must refuse it.
#include <SDL.h>
