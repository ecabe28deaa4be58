/*
 * A program that is only the worker loop, passing on its exit status.
 */
#include "cli/worker_main.h"

int main() { return cli::runWorker(); }
