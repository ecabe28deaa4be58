// The rhythm of a "Mask": "all" diagram: the effect staggers the vertices of
// one mask, and the masks follow one another at the same pace, each starting
// where the one before it left off, by reading its Completion late.
#pragma once

#include <cstddef>

#include "scene/scene.h"
#include "emulator/host.h"

namespace scene {

// The vertices the effect marks on a mask: a closed mask's segments, an open
// one's segments and its end vertex.
int markedVertices(const emulator::PathShape& mask);

// How late, in the host's time units, mask `mask` (from 1) of the layer reads
// Completion: one stagger step, trunc(timeStep × stagger), per vertex marked
// on the masks before it.
A_long diagramDelay(const emulator::Layer& layer, std::size_t mask, double stagger, A_long timeStep);

// Gives instance `instance` its Completion delay for `frame`, from the stagger
// it has there; an instance that is not part of a diagram reads on time.
void delayDiagramCompletion(emulator::Host& host, const Scene& scene, std::size_t instance, long frame);

}  // namespace scene
