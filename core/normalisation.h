// Input normalisation: each non-empty row of `patternGrid` scaled to sum to
// `normalization`, then flattened row by row into `inputVector`.
#pragma once

void normaliseInput();
void winnerGridToPattern();
