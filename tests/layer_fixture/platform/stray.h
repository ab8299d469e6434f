// A header of platform/ in none of its rooms: the layer check must refuse it.
#pragma once
