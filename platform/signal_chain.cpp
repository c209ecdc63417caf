// Fatal signals taken over with the earlier actions kept.
#include "platform/signal_chain.hpp"

// Stores each signal's old action before installing the handler, which may run at once and read
// it; an ignored signal's slot stays unwritten.
void signal_chain_install(std::span<const int> signals, SignalHandler handler, struct sigaction* previous) {
    for (const int sig : signals) {
        struct sigaction current {};
        sigaction(sig, nullptr, &current);
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        previous[sig] = current;
        struct sigaction action {};
        action.sa_sigaction = handler;
        // Unblocked inside its own handler, the signal takes effect at once when raised there.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}
