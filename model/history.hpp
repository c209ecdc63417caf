// Unlimited undo and redo within a memory budget. A step is taken at the main loop's
// command boundary: the document image (model/document.hpp) as it was before the pass
// is compared with the image after it, and the history keeps only what changed, old
// and new bytes side by side. Windows and markers are gone again by then, so they
// never reach it. Every pass's outcome is also handed to the journal, which replays
// it through history_replay after a crash.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/state.hpp"

// A build for measuring what the history and the journal cost leaves both out.
#ifdef MORVEX_WITHOUT_HISTORY
constexpr bool history_kept = false;
#else
constexpr bool history_kept = true;
#endif

// How a pass's changes were taken.
enum class HistoryEvent : uint8_t {
    new_step = 1,   // a step of its own
    join_step = 2,  // added to the step before (a trail, a run of Spaces, a drag)
    quiet = 3,      // no step: line codes alone, or a page switch
    undo = 4,
    redo = 5,
};

// How the pass's key may join the step before: plots of one draw-flag trail join,
// as do Spaces at successive positions with only cursor moves between them. Any
// other command ends the step in progress.
enum class PassKind : uint8_t { trail, space, move, command };

// Where the cursor was, on which page.
struct HistoryPlace {
    uint8_t page = 0;
    PlotUnit x = 0, y = 0;
};

// One pass as the journal records it. `runs` are the bytes that changed in the image,
// as (offset, length, old bytes, new bytes) groups with 32-bit offset and length; for
// an undo or a redo, the step's runs as the history keeps them where those are
// exactly what it changed (a journal that has the step needs only the event).
struct HistoryPass {
    HistoryEvent event;
    HistoryPlace before, after;
    std::span<const uint8_t> runs;
    // An undo's runs are the step's, which it takes back (their old bytes are what it
    // writes); false where they are the bytes it changed, old and new as for any pass.
    bool taken_back = false;
    // The image's size before the pass: runs within it have their old bytes there.
    size_t image_before = 0;
};

// The changes of the current main-loop pass join the step in progress (a mouse
// drag calls it for every drag pass after the press).
void history_continue_step();

// Takes the document as it is now as where the history starts (after start-up or a
// recovery); no step can be undone past it.
void history_start();
// Notes where the cursor is as a pass begins.
void history_begin_pass();
// Compares the document with the image before the pass and takes its changes.
void history_end_pass(PassKind kind);
// Ctrl-Z and Ctrl-Y: false (and nothing changes) when there is no step to take.
bool history_undo();
bool history_redo();

// Applies a journalled pass to the history's image, as history_end_pass, history_undo
// or history_redo took it; false when the pass does not fit the history (a journal
// that lies). The document itself is set afterwards with history_show_image.
bool history_replay(const HistoryPass& pass);
// Makes the document what the history's image holds (after a replay).
void history_show_image();
// The image the history holds now, and its size.
const uint8_t* history_image();
size_t history_image_size();
// Sets the history's image outright (the start state of a journal).
void history_set_image(const uint8_t* image, size_t size);

// Called with every pass that changed the history; the journal installs it.
using HistoryListener = void (*)(const HistoryPass& pass);
void history_set_listener(HistoryListener listener);

// Budget in bytes; the oldest steps go first when it is exceeded.
void history_set_budget(size_t bytes);
size_t history_memory_used();
int history_undo_count();
int history_redo_count();

// Forgets every step (tests, and start-up).
void history_reset();
