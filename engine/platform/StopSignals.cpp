/*
 * Turns stop signals into a number that the program polls: the handler only stores the signal in a
 * volatile sig_atomic_t, one of the few things a handler may do, and received reads it back.
 */
#include "engine/platform/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace engine::StopSignals {

namespace {

volatile std::sig_atomic_t g_received = 0;

void onSignal(int signal) { g_received = signal; }

}  // namespace

void install() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The reset is per signal number.
    action.sa_flags = SA_RESETHAND;  // the next one has its usual effect
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int received() { return g_received; }

const char* name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace engine::StopSignals
