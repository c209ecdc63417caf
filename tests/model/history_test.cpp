#include "model/history.hpp"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "document_test_support.hpp"

namespace {

using Image = std::vector<uint8_t>;

class HistoryTest : public DocumentTest {
protected:
    // Something different on every page, so that a step that touches the wrong page
    // or loses a page shows.
    void draw_all_pages() {
        for (int p = page_count - 1; p >= 0; --p) {
            editor.current_page = static_cast<uint8_t>(p);
            document_select_page(p);
            for (int i = 0; i < 2000; i += 7) fixture_cell(i) = Cell{static_cast<uint8_t>('a' + p), 0x1E};
            fixture_cell(3 * 80 + 5) = Cell{0xB3, 0x07};  // a line the map knows
        }
        rebuild_line_draw_map();
    }
};

// The first page's cells as text rows are what a user sees.
TEST_F(HistoryTest, EveryKindOfStepUndoesAndRedoesByteForByte) {
    struct Case {
        const char* name;
        const char* setup;  // keys before the step; not part of it
        const char* step;
    };
    const Case cases[] = {
        {"plot", "", "Space"},
        {"box", "", "b B Right*3 b Down*2 b"},
        {"flood fill", "", "b J b"},
        {"move", "", "b M Left*3 b Right Down b Right*9 b"},
        {"fill", "", "*"},
        {"load", "", "l"},
        {"find and replace", "F3 1 E", "r a Esc z z 4 Esc"},
        {"optimize", "", "o A"},
        {"area read", "b W Enter 1 Left*3 b Right*6 Down*2 b", "Down*4 b R Enter b"},
        {"typing", "", "x hello Bksp Bksp p Enter"},
        {"width switch", "", "m"},
        {"header edit", "", "h x hdr Enter t q"},
        {"restore", "*", "u"},
        {"draw-flag trail", "", "F6 Right*4 Down*3 Left F6"},
        {"run of Spaces", "", "Space Right Space Right Space"},
        // In half blocks the cursor clears the line code of the cell it stands on.
        {"half blocks", "t ~", "Space Down Space Right Space Up Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        draw_all_pages();
        // A file for the load: a normal page of 'L's.
        std::string file;
        for (int i = 0; i < 2000; ++i) file += "L\x4F";
        write_file("MORVEX.SCN", file);
        editor.symbol = 0xB1;
        editor.colour = 0x2C;
        keys(c.setup);
        history_start();
        const Image before = document_image_now();
        keys(c.step);
        const Image after = document_image_now();
        EXPECT_TRUE(before != after) << c.name << ": the step changes nothing";
        EXPECT_TRUE(document_matches(history_image(), history_image_size()))
            << c.name << ": the history lost a change";
        EXPECT_EQ(history_undo_count(), 1) << c.name;

        keys("Ctrl-Z");
        EXPECT_TRUE(document_image_now() == before) << c.name;
        keys("Ctrl-Y");
        EXPECT_TRUE(document_image_now() == after) << c.name;
        keys("Ctrl-Z");
        EXPECT_TRUE(document_image_now() == before) << c.name << " (second undo)";
    }
}

TEST_F(HistoryTest, UndoShowsThePageTheStepChanged) {
    draw_all_pages();
    history_start();
    const Image start = document_image_now();
    keys("Space p 2 Right Space p 1");  // a plot on page 0, one on page 2, then page 1 shown
    const Image two_plots = document_image_now();
    keys("Ctrl-Z");
    EXPECT_EQ(editor.current_page, 2);
    EXPECT_EQ(console_state.shown_page, 2);
    EXPECT_EQ(editor.cursor_x, 41);
    keys("Ctrl-Z");
    EXPECT_EQ(editor.current_page, 0);
    EXPECT_TRUE(document_image_now() == start);
    keys("Ctrl-Y Ctrl-Y");
    EXPECT_EQ(editor.current_page, 2);
    EXPECT_TRUE(document_image_now() == two_plots) << "the line map of page 2 comes back with it";
}

// Steps on three pages between page switches, a width switch and a fill among them:
// undoing everything gives the start back, redoing everything the end, and each undo
// shows the page of its step.
TEST_F(HistoryTest, MixedStepsAcrossPagesUndoAndRedoInOrder) {
    draw_all_pages();
    history_start();
    const Image start = document_image_now();
    keys("Space p 1 F6 Right*3 F6 p 3 * p 0 m Down Space p 1 x ab Enter");
    const Image end = document_image_now();
    const int steps = history_undo_count();
    EXPECT_EQ(steps, 6);
    const int pages[] = {1, 0, 0, 3, 1, 0};  // the page each undo shows, last step first
    for (int page : pages) {
        keys("Ctrl-Z");
        EXPECT_EQ(editor.current_page, page);
        EXPECT_EQ(console_state.shown_page, page);
    }
    EXPECT_TRUE(document_image_now() == start);
    for (int i = 0; i < steps; ++i) keys("Ctrl-Y");
    EXPECT_TRUE(document_image_now() == end);
    EXPECT_EQ(editor.current_page, 1);
}

TEST_F(HistoryTest, ANewChangeDropsTheRedoBranch) {
    keys("Space Right*5 Space");  // two steps: the Spaces are not next to each other
    EXPECT_EQ(history_undo_count(), 2);
    keys("Ctrl-Z Ctrl-Z");
    const Image start = document_image_now();
    keys("Ctrl-Y Down*3 Space");
    EXPECT_EQ(history_redo_count(), 0);
    console->tones.clear();
    keys("Ctrl-Y");
    EXPECT_EQ(console->tones.size(), 1u) << "nothing to redo";
    keys("Ctrl-Z Ctrl-Z");
    EXPECT_TRUE(document_image_now() == start);
}

TEST_F(HistoryTest, NothingToUndoSoundsTheToneAndChangesNothing) {
    const Image start = document_image_now();
    keys("Ctrl-Z");
    EXPECT_EQ(console->tones.size(), 1u);
    EXPECT_TRUE(document_image_now() == start);
    EXPECT_EQ(editor.cursor_x, 40);
}

// Cells touched on a tall canvas and then reset away (a session's state given up
// mid-pass, as the whole-editor fuzzer does between inputs) are not read on the new
// page at the next pass: it compares only what the new page holds.
TEST_F(HistoryTest, CellsTouchedBeforeAResetAreNotReadAfterIt) {
    document_set_page_size(0, 80, 2000);
    document_put_cell(80 * 1999, Cell{'x', 0x07});
    reset_program_state();
    console = &install_scripted_console();
    history_start();
    history_begin_pass();
    document_put_cell(5, Cell{'y', 0x07});
    history_end_pass(PassKind::space);
    EXPECT_EQ(history_undo_count(), 1);
    EXPECT_TRUE(history_undo());
    EXPECT_EQ(page_cell(5, 0).ch, ' ');
}

// The runs of a pass, as the scan over the image is meant to make them one byte at a
// time: a run ends at the last differing byte before more than two equal bytes, or
// before the end of the image.
Image runs_by_bytes(const Image& from, const Image& to) {
    Image runs;
    const auto put_u32 = [&](size_t v) {
        for (int i = 0; i < 4; ++i) runs.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    for (size_t i = 0; i < from.size();) {
        if (from[i] == to[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        for (size_t j = end; j < from.size() && j - end <= 2; ++j)
            if (from[j] != to[j]) end = j + 1;
        put_u32(i);
        put_u32(end - i);
        runs.insert(runs.end(), from.begin() + i, from.begin() + end);
        runs.insert(runs.end(), to.begin() + i, to.begin() + end);
        i = end;
    }
    return runs;
}

// A command's pass compares the whole image, eight bytes at a time where it can: its
// runs are those of the byte-wise scan, for gaps on either side of the two that a run
// spans, at every alignment, up to the image's last byte.
TEST_F(HistoryTest, ACommandsRunsAreThoseOfAByteWiseScan) {
    static Image seen;
    struct Case {
        const char* name;
        void (*change)(std::mt19937&);
    };
    const Case cases[] = {
        {"every other byte over a long stretch (a fill)",
         [](std::mt19937&) {
             for (int i = 3; i < 1500; ++i) document_put_char(i, 'f');
         }},
        {"gaps of one to five equal bytes at each alignment",
         [](std::mt19937&) {
             int at = 1;
             for (int gap = 1; gap <= 5; ++gap)
                 for (int align = 0; align < 8; ++align, at += 3 + gap) {
                     document_put_attr(at, 0x5A);
                     document_put_attr(at + (gap + 1) / 2, 0x5B);
                 }
         }},
        {"the last line code, the image's last byte",
         [](std::mt19937&) {
             document_put_line_code(max_page_cells - 1, 3);
             document_put_line_code(max_page_cells - 3, 3);
         }},
        {"the last byte of one page and the first of the next, read in place as two parts",
         [](std::mt19937&) {
             document_select_page(1);
             document_put_char(0, 'n');
             document_select_page(0);
             document_put_attr(max_page_cells - 1, 0x5C);
         }},
        {"scattered bytes",
         [](std::mt19937& random) {
             for (int n = 0; n < 300; ++n) {
                 const int at = static_cast<int>(random() % max_page_cells);
                 if (random() % 2)
                     document_put_attr(at, static_cast<uint8_t>(random()));
                 else
                     document_put_char(at, static_cast<uint8_t>('a' + random() % 26));
             }
         }},
    };
    std::mt19937 random(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draw_all_pages();
        history_start();
        const Image before = document_image_now();
        history_set_listener(
            [](const HistoryPass& pass) { seen.assign(pass.runs.begin(), pass.runs.end()); });
        history_begin_pass();
        c.change(random);
        history_end_pass(PassKind::command);
        history_set_listener(nullptr);
        EXPECT_EQ(seen, runs_by_bytes(before, document_image_now()));
    }
}

// Where one step ends and the next begins.
TEST_F(HistoryTest, StepBoundaries) {
    struct Case {
        const char* keys;
        int steps;
    };
    const Case cases[] = {
        {"F6 Right*10 F6", 1},
        {"F6 Right*3 F6 F6 Right*3", 2},  // the draw flag went off between
        {"F6 Right*3 c Esc Right*3", 2},  // another command ends the trail
        {"Space Right Space Down Space", 1},
        {"Space Space", 1},
        {"Space Right*2 Space", 2},  // not the next position
        {"Space c Esc Right Space", 2},
        {"Space x ab Enter", 2},
        {"Right*5 Left*2", 0},  // moving changes nothing
        {"p 1 p 0", 0},         // nor does switching pages
    };
    for (const Case& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        keys(c.keys);
        EXPECT_EQ(history_undo_count(), c.steps) << c.keys;
    }
}

TEST_F(HistoryTest, ContinueStepJoinsThePassToTheStepBefore) {
    keys("Space Right*3");
    history_begin_pass();
    document_put_char(0, 'z');
    history_continue_step();
    history_end_pass(PassKind::command);
    EXPECT_EQ(history_undo_count(), 1);
    keys("Ctrl-Z");
    EXPECT_EQ(page_cell(0).ch, ' ');
    EXPECT_EQ(page_cell(40, 12).ch, ' ');
}

// A trail step is rebuilt from the cells each pass touched. Writes that put cells
// back, land beside earlier runs, inside one long run or past the step's stretch on
// either side must leave the step as one pass making all of them would: the same
// size, undone to the page as it was and redone to the page as it became.
TEST_F(HistoryTest, ATrailStepIsWhatOnePassOfAllItsWritesWouldBe) {
    struct Walk {
        const char* name;
        int start, step, spread;  // the trail moves by up to `step`, writing up to `spread` away
    };
    const Walk walks[] = {{"to and fro", 900, 4, 3}, {"along a row", 0, 1, 0}, {"jumping gaps", 1000, 12, 6}};
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.name);
        draw_all_pages();
        history_start();
        const Image before = document_image_now();
        const auto run_writes = [&walk](bool one_pass) {
            std::mt19937 random(7);
            const uint8_t chars[] = {'a', 'x', 'y', ' '};
            int at = walk.start;
            if (one_pass) history_begin_pass();
            for (int pass = 0; pass < 400; ++pass) {
                if (!one_pass) history_begin_pass();
                const int step =
                    walk.spread == 0 ? 1 : static_cast<int>(random() % (2 * walk.step + 1)) - walk.step;
                at = std::clamp(at + step, 0, 1999);
                for (int n = static_cast<int>(random() % 3); n >= 0; --n) {
                    const int cell = std::clamp(
                        at + static_cast<int>(random() % (2 * walk.spread + 1)) - walk.spread, 0, 1999);
                    document_put_cell(
                        cell, Cell{chars[random() % 4], static_cast<uint8_t>(random() % 2 ? 0x1E : 0x07)});
                    if (random() % 5 == 0) document_put_line_code(cell, static_cast<uint8_t>(random() % 3));
                }
                if (!one_pass) history_end_pass(PassKind::trail);
            }
            if (one_pass) history_end_pass(PassKind::trail);
        };
        run_writes(false);
        const Image after = document_image_now();
        const size_t used = history_memory_used();
        ASSERT_LE(history_undo_count(), 1);
        keys("Ctrl-Z");
        EXPECT_EQ(document_image_now(), before);
        keys("Ctrl-Y");
        EXPECT_EQ(document_image_now(), after);

        keys("Ctrl-Z");
        history_start();
        run_writes(true);
        EXPECT_EQ(document_image_now(), after);
        EXPECT_EQ(history_memory_used(), used);
    }
}

// 'u' keeps its own meaning: the page before the fill, then the cleared page that the
// mode change left in the buffer.
TEST_F(HistoryTest, RestoreStillSwapsWithThePageBeforeTheFill) {
    editor.symbol = '#';
    keys("Space *");
    keys("u");
    EXPECT_EQ(page_cell(40, 12).ch, '#');
    EXPECT_EQ(page_cell(0, 0).ch, ' ');
    keys("u");
    EXPECT_EQ(page_cell(0, 0).ch, ' ');
    EXPECT_EQ(page_cell(40, 12).ch, ' ');
    keys("Ctrl-Z Ctrl-Z");
    EXPECT_EQ(page_cell(0, 0).ch, '#');
    keys("u");  // back before the first 'u', then 'u' again
    EXPECT_EQ(page_cell(0, 0).ch, ' ');
    EXPECT_EQ(page_cell(40, 12).ch, '#');
}

TEST_F(HistoryTest, TheBudgetDropsTheOldestSteps) {
    history_set_budget(2000);
    for (int i = 0; i < 100; ++i) {
        editor.cursor_x = static_cast<int16_t>(i % 40 * 2);
        editor.cursor_y = static_cast<int16_t>(i / 40 * 2);
        keys("Space");
    }
    EXPECT_LE(history_memory_used(), 2000u);
    const int kept = history_undo_count();
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 100);
    for (int i = 0; i < kept; ++i) keys("Ctrl-Z");
    console->tones.clear();
    keys("Ctrl-Z");
    EXPECT_EQ(console->tones.size(), 1u);
    EXPECT_EQ(page_cell(0, 0).ch, '#') << "the oldest steps stay done";
    EXPECT_EQ(page_cell(38, 4).ch, ' ');
    history_set_budget(size_t{64} << 20);
}

// A journal's passes replayed into a fresh history give the history the session had:
// the same memory, the same steps and the same image after each undo. The session
// mixes trails that join their step, quiet passes inside a trail, commands, undo and
// redo.
TEST_F(HistoryTest, ReplayedPassesRebuildTheSameHistory) {
    struct Recorded {
        HistoryEvent event;
        HistoryPlace before, after;
        std::vector<uint8_t> runs;
    };
    static std::vector<Recorded> passes;
    passes.clear();
    draw_all_pages();
    history_start();
    const Image start = document_image_now();
    history_set_listener([](const HistoryPass& pass) {
        passes.push_back({pass.event, pass.before, pass.after, {pass.runs.begin(), pass.runs.end()}});
    });
    std::mt19937 random(11);
    for (int pass = 0; pass < 3000; ++pass) {
        const unsigned what = random() % 40;
        if (what == 0) {
            history_undo();
            continue;
        }
        if (what == 1) {
            history_redo();
            continue;
        }
        const int at = static_cast<int>(random() % 2000);
        history_begin_pass();
        if (what < 5) {  // only a line code: quiet inside a trail
            document_put_line_code(at, static_cast<uint8_t>(random() % 3));
            history_end_pass(PassKind::move);
        } else if (what < 7) {
            document_put_cell(at, Cell{'C', 0x4F});
            history_end_pass(PassKind::command);
        } else {
            for (int n = static_cast<int>(random() % 3); n >= 0; --n)
                document_put_cell((at + n * 37) % 2000,
                                  Cell{static_cast<uint8_t>('a' + random() % 26), 0x1E});
            history_end_pass(PassKind::trail);
        }
    }
    history_set_listener(nullptr);
    const auto undo_all = [] {
        std::vector<Image> images{document_image_now()};
        while (history_undo()) images.push_back(document_image_now());
        return images;
    };
    const size_t used = history_memory_used();
    const int done = history_undo_count(), undone = history_redo_count();
    const std::vector<Image> live = undo_all();
    ASSERT_GT(done, 20);

    history_reset();
    history_set_image(start.data(), start.size());
    for (const Recorded& r : passes)
        ASSERT_TRUE(history_replay(HistoryPass{r.event, r.before, r.after, r.runs}));
    history_show_image();
    EXPECT_EQ(history_memory_used(), used);
    EXPECT_EQ(history_undo_count(), done);
    EXPECT_EQ(history_redo_count(), undone);
    EXPECT_EQ(undo_all(), live);
}

}  // namespace

namespace {

// Random passes of every kind that joins or not, drags that go on over a change of
// the page's size among them: undoing every step, then redoing every one, must show
// the document exactly as it was before and after each step, however its runs were
// put together.
TEST_F(HistoryTest, StepsOfJoinedPassesUndoAndRedoToTheirImagesAcrossSizes) {
    history_start();
    std::mt19937 random(23);
    std::vector<Image> before_step{document_image_now()}, after_step;
    int width = 80, height = 25;
    for (int pass = 0; pass < 1500; ++pass) {
        const unsigned what = random() % 20;
        const int cells = width * height;
        history_begin_pass();
        PassKind kind = PassKind::trail;
        if (what == 0) {  // the page grows or shrinks, as a drag past its edge might
            width = 1 + static_cast<int>(random() % 120);
            height = 1 + static_cast<int>(random() % 60);
            document_set_page_size(0, width, height);
            kind = PassKind::command;
        } else if (what < 3) {  // a command writing all over
            for (int n = 0; n < 40; ++n)
                document_put_cell(static_cast<int>(random() % cells),
                                  Cell{'C', static_cast<uint8_t>(random())});
            kind = PassKind::command;
        } else {
            for (int n = static_cast<int>(random() % 4); n >= 0; --n)
                document_put_cell(static_cast<int>(random() % cells),
                                  Cell{static_cast<uint8_t>('a' + random() % 26), 0x1E});
        }
        const bool drag = random() % 3 == 0;
        if (drag) history_continue_step();
        const int steps = history_undo_count();
        history_end_pass(kind);
        if (history_undo_count() > steps) {
            before_step.push_back(after_step.empty() ? before_step.front() : after_step.back());
            after_step.push_back(document_image_now());
        } else if (!after_step.empty()) {
            after_step.back() = document_image_now();
        }
    }
    before_step.erase(before_step.begin());
    const int steps = history_undo_count();
    ASSERT_GT(steps, 50);
    ASSERT_EQ(static_cast<size_t>(steps), after_step.size());
    for (int k = steps - 1; k >= 0; --k) {
        ASSERT_TRUE(history_undo());
        ASSERT_EQ(document_image_now(), before_step[static_cast<size_t>(k)]) << "undo of step " << k;
    }
    for (int k = 0; k < steps; ++k) {
        ASSERT_TRUE(history_redo());
        ASSERT_EQ(document_image_now(), after_step[static_cast<size_t>(k)]) << "redo of step " << k;
    }
}

}  // namespace
