// The host process's allocator, tuned for frames: the large blocks one frame
// frees (surfaces, worlds) are handed to the next frame instead of going back
// to the system and being mapped and faulted in afresh.
#pragma once

namespace emulator {

// Once per process, when its first frame is done; later calls do nothing.
void keepFrameMemoryInProcess();

}  // namespace emulator
