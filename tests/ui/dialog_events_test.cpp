// The console's one event source under the dialogs: each read takes the events it
// asks for, and a mouse event, a resize, a paste or an idle tick that arrives while a
// dialog waits is dealt with by the source, never by the dialog.
#include <string>
#include <utility>
#include <vector>

#include "../support.hpp"
#include "model/journal.hpp"
#include "ui/dialog_input.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

int idle_runs = 0;
void count_idle_run() { ++idle_runs; }

class DialogEventsTest : public MorvexTest {
protected:
    void SetUp() override {
        MorvexTest::SetUp();
        idle_runs = 0;
    }
    void TearDown() override { console_set_idle_work(nullptr, -1); }
    // Queues `before`, then `pasted` as one paste when it is not empty, then `after`.
    void queue(const char* before, const char* pasted, const char* after) {
        console->keys(before);
        if (*pasted != 0) console->paste(pasted);
        console->keys(after);
    }
};

// An event as the table below names it: a key by its character (an extended key by
// its scan code), "mouse", or "paste" and its bytes.
std::string event_name(const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::key:
            if (event.key.ch == 0) return "scan " + std::to_string(event.key.scan);
            return std::string(1, static_cast<char>(event.key.ch));
        case InputEvent::Kind::mouse: return "mouse";
        case InputEvent::Kind::paste: return "paste " + event.pasted;
        default: return "other";
    }
}

// What each reader gets first of one event followed by the key z: the event itself
// where the reader takes it, else z, or for a paste its first character, typed.
TEST_F(DialogEventsTest, EachReaderTakesWhatItAsksForAndTheSourceTheRest) {
    struct Case {
        const char* event;
        const char* pasted;
        const char *pc, *dialog, *editor;  // what each reader returns
    };
    const Case cases[] = {
        {"a", "", "a", "a", "a"},
        {"Alt-x", "", "z", "z", "x"},
        {"Ctrl-Left", "", "z", "z", "scan 75"},
        {"Click:5,5", "", "z", "mouse", "mouse"},
        {"WheelDown", "", "z", "mouse", "mouse"},
        {"Resize:100,30", "", "z", "z", "z"},
        {"Tick", "", "z", "z", "z"},
        {"", "xy", "x", "x", "paste xy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.event ? c.event : "a paste");
        const std::pair<EventReader, std::string> readers[] = {
            {pc_key_reader, c.pc}, {dialog_reader, c.dialog}, {editor_reader, c.editor}};
        for (const auto& [reader, want] : readers) {
            console_keyboard_reset();
            console->queue.clear();
            queue(c.event, c.pasted, "z");
            EXPECT_EQ(event_name(console_next_event(reader)), want);
        }
    }
}

// An entry field types on through whatever else arrives: only a paste adds to it,
// typed key by key, and a tick runs the idle work once without ending the field.
TEST_F(DialogEventsTest, AnEntryFieldTypesOnThroughOtherEvents) {
    struct Case {
        const char* name;
        const char *before, *pasted, *after;
        const char* text;
        int idle_runs;
    };
    const Case cases[] = {
        {"keys alone", "a", "", "b Enter", "ab", 0},
        {"mouse events", "a Click:12,6 RClick:0,0 WheelUp", "", "b Enter", "ab", 0},
        {"a resize", "a Resize:100,30", "", "b Enter", "ab", 0},
        {"a tick, then one more", "a Tick", "", "Tick b Enter", "ab", 1},
        {"a paste", "a", "x\xc3\xa9y", "b Enter", "ax\x82yb", 0},
        {"a paste with its own Enter", "a", "xy\rq", "b Enter", "axy", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        idle_runs = 0;
        console_set_idle_work(count_idle_run, 1000);
        open_window(10, 5, 30, 3, 0x1F, framed_window, nullptr);
        queue(c.before, c.pasted, c.after);
        char buffer[81];
        run([&] { input_line(80, buffer); });
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(idle_runs, c.idle_runs);
    }
}

// A dialog that takes clicks gets its click after a resize and a tick, and a paste
// as keys; the frames after the resize are of the new size (a terminal taller than
// the page shows the status line under it).
TEST_F(DialogEventsTest, AClickDialogGetsItsClickAfterOtherEvents) {
    console_set_idle_work(count_idle_run, 1000);
    open_window(10, 5, 30, 3, 0x1F, framed_window, nullptr);
    console->keys("Resize:100,30 Tick");
    console->paste("q");
    console->keys("Click:13,7");
    const DialogInput key = read_dialog_input();
    EXPECT_EQ(key.kind, DialogInput::Kind::key);
    EXPECT_EQ(key.key, 'q');
    const DialogInput click = read_dialog_input();
    ASSERT_EQ(click.kind, DialogInput::Kind::click);
    EXPECT_EQ(click.col, 3);
    EXPECT_EQ(click.row, 2);
    EXPECT_EQ(idle_runs, 1);
    EXPECT_EQ(console->frames.front().rows, page_rows);
    EXPECT_EQ(console->last_frame().rows, page_rows + 1);
}

// The source waits no longer than the idle work allows, and for ever once it has run;
// a tick with no work waiting runs nothing.
TEST_F(DialogEventsTest, TheWaitIsBoundedOnlyWhileIdleWorkWaits) {
    console->keys("Tick Tick a");
    console_set_idle_work(count_idle_run, 700);
    EXPECT_EQ(console_getch(), 'a');
    EXPECT_EQ(idle_runs, 1);
    EXPECT_EQ(console->wait_limits, (std::vector<int>{700, -1, -1}));
}

// The journal's sync is the idle work: a tick while the menu is open runs it, so the
// editor, back from the menu, waits without a limit again.
TEST_F(DialogEventsTest, ATickDuringTheMenuSyncsTheJournal) {
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick ? "with a tick" : "without");
        reset_program_state();
        console = &install_scripted_console();
        ASSERT_TRUE(journal_open());
        console->keys(tick ? "Space Esc Tick Esc" : "Space Esc Esc");
        run_editor();
        EXPECT_EQ(console->wait_limits.back(), tick ? -1 : 1000);
        journal_close_and_remove();
    }
}

// Ticks and resizes by name; a name that is neither is typed.
TEST_F(DialogEventsTest, ConsoleEventsByName) {
    const auto resize = console_event_by_name("Resize:120,40");
    ASSERT_TRUE(resize);
    EXPECT_EQ(resize->kind, InputEvent::Kind::resize);
    EXPECT_EQ(resize->columns, 120);
    EXPECT_EQ(resize->rows, 40);
    EXPECT_EQ(console_event_by_name("Tick")->kind, InputEvent::Kind::tick);
    for (const char* bad :
         {"Resize", "Resize:", "Resize:80", "Resize:0,25", "Resize:80,25,1", "Resize:a,b", "tick"})
        EXPECT_FALSE(console_event_by_name(bad)) << bad;
    console->keys("Tick*3 Resize:80");
    EXPECT_EQ(console->queue.size(), 3u + 9u);
}

}  // namespace
