// Taking over fatal signals while keeping what was there before: the terminal's
// restore and an export's cleanup both run their handler, then put the earlier action
// back and raise the signal again.
#pragma once
#include <csignal>
#include <span>

using SignalHandler = void (*)(int, siginfo_t*, void*);

// Installs `handler` for each of `signals` that is not ignored (an ignored signal, as
// under nohup, stays ignored), keeping the action it replaces in `previous[sig]`.
void signal_chain_install(std::span<const int> signals, SignalHandler handler, struct sigaction* previous);
