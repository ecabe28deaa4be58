#include "platform/render_interrupt.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t received = 0;
struct sigaction previousInt, previousTerm;

void onSignal(int signal) {
    if (!received) received = signal;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    received = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll() wakes up
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptWatch::~InterruptWatch() {
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
}

bool InterruptWatch::interrupted() const { return received != 0; }
int InterruptWatch::signalNumber() const { return received; }

}  // namespace platform
