#include "frames/worker_main.h"

int main() { return frames::runWorker(); }
