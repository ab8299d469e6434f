// The items of the command menu in their order from the top, as Up and Down move through
// them: the command screen draws them, the command loop acts on them, the batch keys
// walk to them.
#pragma once

enum MenuItem : int { kMenuHelp = 1, kMenuMake, kMenuRun, kMenuResults, kMenuStop };
