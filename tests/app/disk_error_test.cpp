/*
 * Scripts key presses against the device-error question and checks the answer, the captured screen
 * frames and the files left behind. The first test calls the handler directly; the other two
 * install it and inject a fault, so that save_page and load_page reach the question from inside a
 * file operation. In those two the closed window stack at the end shows that the question took its
 * window with it.
 */
#include "app/disk_error.hpp"

#include <cerrno>
#include <cstring>

#include "../files/file_test_support.hpp"
#include "files/screen_files.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"

namespace {

class DiskErrorTest : public FileTest {
protected:
    static bool has_text(const Frame& f, const std::string& text) {
        for (int r = 0; r < 25; ++r)
            if (f.row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
    // Looks through every captured frame, because the question is closed again by the time the
    // save or load returns.
    bool any_frame_has(const std::string& text) const {
        for (const Frame& f : console->frames)
            if (has_text(f, text)) return true;
        return false;
    }
};

TEST_F(DiskErrorTest, AsksUntilRetryOrAbort) {
    struct Case {
        const char* keys;
        DeviceAnswer want;
        size_t waits;  // key waits while the question stands
    } cases[] = {
        {"R", DeviceAnswer::retry, 1},
        {"x Esc Enter r", DeviceAnswer::retry, 4},
        {"A", DeviceAnswer::abort, 1},
        // Insert's scan code is 82 ('R') and F7's 65 ('A'): extended keys are ignored whole.
        {"Ins F7 a", DeviceAnswer::abort, 3},
        {"F7 Ins r", DeviceAnswer::retry, 3},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        // This cell lies under the third letter of the question's first row, so finding 'P' there
        // at the end proves that the page is as it was.
        fixture_cell(12, 10) = Cell{'P', 0x1E};
        console->keys(c.keys);
        DeviceAnswer answer = DeviceAnswer::retry;
        run([&] { answer = disk_error_handler(2, true, "A:PIC.SCN"); });
        EXPECT_EQ(answer, c.want) << c.keys;
        EXPECT_EQ(console->tones, std::vector<int>{50}) << c.keys;
        EXPECT_EQ(console->delays, std::vector<int>{500}) << c.keys;
        // Frames: the tone, the delay, then one per key read.
        ASSERT_EQ(console->frames.size(), 2 + c.waits) << c.keys;
        const Frame& f = console->frames.back();
        EXPECT_EQ(f.row_text(10).substr(10, 38), "Device error 2 reading/writing A:PIC.S");
        EXPECT_EQ(f.row_text(10).substr(48, 5), "CN:  ");
        EXPECT_EQ(f.row_text(11).substr(10, 23), "Retry or Abort (R/A) ? ");
        EXPECT_EQ(f.at(10, 10).attr, ui_colour(UiSlot::error_box));
        EXPECT_EQ(window_stack.top, -1);
        EXPECT_EQ(page_cell(12, 10).ch, 'P');
    }
}

// A save that meets a device error: R completes it, A keeps the old file and shows
// the real error in the error box.
TEST_F(DiskErrorTest, SaveWithADeviceError) {
    // want_code is the number the question prints, not the errno: EIO and ENOSPC show as 10 here,
    // EROFS as 0.
    struct Case {
        FileOp op;
        int error_number;
        int skip;
        int want_code;
    } cases[] = {
        {FileOp::write, EIO, 0, 10},
        {FileOp::open, EROFS, 0, 0},
        {FileOp::sync, EIO, 0, 10},
        {FileOp::close, ENOSPC, 0, 10},
    };
    for (const auto& c : cases) {
        // After "a" the error box waits for a key of its own, which the "x" supplies.
        for (const char* answer : {"r", "a x"}) {
            reset_program_state();
            console = &install_scripted_console();
            file_set_device_error_handler(disk_error_handler);
            // The round before may have left a saved picture, so each round starts again from the
            // old content.
            std::filesystem::remove("MORVEX.SCN");
            write_file("MORVEX.SCN", "old picture");
            for (int i = 0; i < 2000; ++i) fixture_cell(i) = Cell{static_cast<uint8_t>('A' + i % 7), 0x1E};
            file_inject_fault(c.op, c.error_number, c.skip);
            console->keys(answer);
            run([] { save_page(); });
            const std::string name = std::to_string(c.error_number) + " " + answer;

            EXPECT_TRUE(any_frame_has("Device error " + std::to_string(c.want_code) +
                                      " reading/writing MORVEX.SCN: "))
                << name;
            EXPECT_TRUE(any_frame_has("Retry or Abort (R/A) ?")) << name;
            // A leftover temporary file would show up here, whether the save was completed or
            // given up.
            EXPECT_EQ(list_dir(), std::vector<std::string>{"MORVEX.SCN"}) << name;
            if (answer[0] == 'r') {
                const std::string saved = read_file("MORVEX.SCN");
                // 2000 cells of two bytes each, the character before its attribute.
                ASSERT_EQ(saved.size(), 4000u) << name;
                EXPECT_EQ(saved.substr(0, 4),
                          "A\x1E"
                          "B\x1E")
                    << name;
                EXPECT_FALSE(any_frame_has("MORVEX error")) << name;
            } else {
                EXPECT_EQ(read_file("MORVEX.SCN"), "old picture") << name;
                EXPECT_TRUE(any_frame_has(std::strerror(c.error_number))) << name;
                // This text would mean that the error of some other call had replaced the injected
                // one.
                EXPECT_FALSE(any_frame_has("No such file or directory")) << name;
            }
            EXPECT_EQ(window_stack.top, -1) << name;
        }
    }
}

TEST_F(DiskErrorTest, LoadRetriedAfterAReadFault) {
    std::string picture;
    for (int i = 0; i < 2000; ++i) picture += std::string{static_cast<char>('a' + i % 5), '\x2F'};
    write_file("MORVEX.SCN", picture);
    file_set_device_error_handler(disk_error_handler);
    file_inject_fault(FileOp::read, EIO, 100);
    console->keys("R");
    run([] { load_page(); });
    EXPECT_TRUE(any_frame_has("Device error 11 reading/writing MORVEX.SCN: "));
    // Cell 1999 is the last one, 'a' + 4 = 'e', so the retry brought in the picture to its end.
    EXPECT_EQ(page_cell(1999).ch, 'a' + 1999 % 5);
    EXPECT_EQ(page_cell(60).attr, 0x2F);
    EXPECT_EQ(window_stack.top, -1);
}

}  // namespace
