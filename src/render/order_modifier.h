// The order in which vertices (and text outlines) are revealed.
#pragma once

#include <cstdint>
#include <vector>

#include "params/my_params.h"

// Reverse: every vertex across all outlines, and the outline order. Random:
// shuffles the outline order and lays the vertices out outline by outline.
void applyOrderModifier(myParams& settings);

// The fixed pseudo-random permutation applied to `order`: the same on every
// frame and every render for the same count.
void shuffleOutlineOrder(std::vector<int32_t>& order);
