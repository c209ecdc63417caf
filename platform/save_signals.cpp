// The converter's signal handlers: the unfinished new files of saves go, then the
// signal takes the course it would have taken without them.
#include "platform/save_signals.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_layer.hpp"
#include "platform/signal_chain.hpp"

namespace {

constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previous_actions[NSIG];

// A signal sent by someone is raised again under the action it had before; a fault
// raised by the processor happens again on return, under that action.
extern "C" void save_signal_handler(int sig, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    file_remove_unfinished_saves();
    sigaction(sig, &previous_actions[sig], nullptr);
    if (info == nullptr || info->si_code <= 0) {
        raise(sig);
        _exit(128 + sig);
    }
    errno = saved_errno;
}

}  // namespace

void save_signals_install() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    signal_chain_install(handled_signals, save_signal_handler, previous_actions);
}
