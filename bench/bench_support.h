// What the benchmarks share: test frames, work split over the host's threads,
// scratch folders and timed child processes.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/iteration_pool.h"

namespace bench {

constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;

// The machine's cores, as the command counts them.
int cores();

// A pool of `threads` iteration threads, made once per thread count.
emulator::IterationPool& pool(int threads);

// Runs body(row) for rows 0..rows-1: in order on this thread for one thread,
// else over the pool's threads.
void forRows(int threads, int rows, const std::function<void(int)>& body);

// A premultiplied cairo image of frameWidth x frameHeight: every pixel covered
// at random alpha, or the marks and path of a 1,000-vertex diagram.
using Surface = std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)>;
Surface fullFrameSurface();
Surface diagramSurface();

// A fresh folder under the system's temporary folder, removed with the process.
std::string scratchFolder(const std::string& name);
void writeText(const std::string& path, const std::string& text);

// Runs a program to its end with its output discarded. Returns false when it
// could not start or failed; `peakBytes` (if given) gets its peak resident size.
bool runProgram(const std::vector<std::string>& args, long* peakBytes = nullptr);
// Runs every one of `runs` to its end, `atOnce` of them at a time, their output
// discarded. False when one could not start or failed; `cpuSeconds` (if given)
// gets the user and system time they took, their own children's included.
bool runPrograms(const std::vector<std::vector<std::string>>& runs, int atOnce, double* cpuSeconds = nullptr);
// Whether `program` is found on the PATH.
bool onPath(const std::string& program);

// The knotwisp command built beside the benchmarks.
std::string commandPath();

}  // namespace bench
