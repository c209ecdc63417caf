// Journals found at start-up as outside input: records with values the editor never
// writes, files that are no journals, folders and files of other users, journals
// that another editor holds or whose process id came back, and damage that leaves
// nothing drawn.
#include "app/recovery.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../model/document_test_support.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"

namespace {

using Bytes = std::vector<uint8_t>;
namespace at = document_image;

void put_u16(Bytes& out, int v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t get_u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

Bytes frame(uint8_t type, const Bytes& payload) {
    Bytes record{type};
    put_u32(record, static_cast<uint32_t>(payload.size()));
    record.insert(record.end(), payload.begin(), payload.end());
    put_u32(record, journal_crc32(record.data(), record.size()));
    return record;
}

// The records of a journal, as framed.
std::vector<Bytes> records_of(const Bytes& journal) {
    std::vector<Bytes> records;
    for (size_t at = 0; journal.size() - at >= 9 && journal[at] != 0;) {
        const size_t size = 9 + get_u32(&journal[at + 1]);
        records.emplace_back(journal.begin() + static_cast<long>(at),
                             journal.begin() + static_cast<long>(at + size));
        at += size;
    }
    return records;
}
Bytes joined(const std::vector<Bytes>& records) {
    Bytes out;
    for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

// A pass record of one run that writes `new_bytes` at `offset` (the replay has the
// old bytes); a `length` other than theirs makes a run that does not fit its record.
Bytes pass_record(uint8_t event, int offset, const Bytes& new_bytes, uint8_t page = 0, size_t length = 0) {
    Bytes payload{event};
    for (int i = 0; i < 2; ++i) {
        payload.push_back(page);
        put_u16(payload, 40);
        put_u16(payload, 12);
    }
    if (!new_bytes.empty()) {
        put_u32(payload, static_cast<uint32_t>(offset));
        put_u32(payload, static_cast<uint32_t>(length > 0 ? length : new_bytes.size()));
        payload.insert(payload.end(), new_bytes.begin(), new_bytes.end());
    }
    return frame('P', payload);
}

// A new step's record of `count` runs, each of `length` bytes at `offset` that
// repeat `pattern`, in the form a journal writes a fill in.
Bytes repeated_record(int offset, uint32_t length, const Bytes& pattern, int count = 1) {
    Bytes payload{static_cast<uint8_t>(HistoryEvent::new_step)};
    for (int i = 0; i < 2; ++i) {
        payload.push_back(0);
        put_u16(payload, 40);
        put_u16(payload, 12);
    }
    for (int i = 0; i < count; ++i) {
        put_u32(payload, static_cast<uint32_t>(offset));
        put_u32(payload, length | uint32_t{1} << 31);
        payload.push_back(static_cast<uint8_t>(pattern.size()));
        payload.insert(payload.end(), pattern.begin(), pattern.end());
    }
    return frame('P', payload);
}

class RecoveryTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        const char* old = std::getenv("XDG_STATE_HOME");
        old_state = old ? old : "";
        state = (dir / "state").string();
        folder = state + "/morvex/";
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    void TearDown() override {
        journal_close_and_remove();
        setenv("XDG_STATE_HOME", old_state.c_str(), 1);
        DocumentTest::TearDown();
    }
    // The records of a short session that drew on page 0 (the journal is closed).
    Bytes session() {
        EXPECT_TRUE(journal_open());
        keys("Space Right Space");
        const std::string text = read_file(journal_path());
        journal_close_and_remove();
        return joined(records_of(Bytes(text.begin(), text.end())));
    }
    // The id of a process that is gone.
    static pid_t ended_pid() {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }
    static std::string name_for(long pid) {
        return "session-20260101-101010-" + std::to_string(pid) + ".journal";
    }
    std::string leave(const Bytes& bytes, long pid = ended_pid()) {
        const std::string name = name_for(pid);
        std::ofstream(folder + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return name;
    }
    // Starts afresh and runs the start-up offer with `answers` queued.
    bool offer(const char* answers) {
        reset_program_state();
        console = &install_scripted_console();
        console->keys(answers);
        bool recovered = false;
        run([&] { recovered = recovery_offer_journals(); });
        return recovered;
    }
    bool asked() { return some_frame_shows(*console, "Recover the unsaved drawing of "); }
    std::string state, old_state, folder;
};

// The start record with one byte of its image changed (its check made good again).
Bytes with_start_image_byte(const Bytes& journal, int offset, uint8_t value) {
    std::vector<Bytes> records = records_of(journal);
    Bytes& start = records[0];
    const size_t image = start.size() - 4 - at::start_size;
    start[image + offset] = value;
    const uint32_t crc = journal_crc32(start.data(), start.size() - 4);
    for (int i = 0; i < 4; ++i) start[start.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    return joined(records);
}

// Every value the editor never writes is refused with its record, whatever its
// check: the document keeps what the whole records before it gave, and commands
// that read the width, the headers or the line codes stay inside their buffers.
TEST_F(RecoveryTest, ReplayRefusesValuesTheEditorNeverWrites) {
    const Bytes good = session();
    const size_t whole = records_of(good).size();
    const auto appended = [&](const Bytes& record) {
        Bytes b = good;
        b.insert(b.end(), record.begin(), record.end());
        return b;
    };
    // Four pages of the text mode: the line codes are the image's last 2000 bytes.
    const int width = at::screen_width, lengths = at::header_lengths, codes = at::start_size - max_page_cells;
    const uint8_t new_step = static_cast<uint8_t>(HistoryEvent::new_step);
    struct Case {
        const char* name;
        Bytes bytes;
        size_t used;  // 0: the start itself is refused
    };
    const Case cases[] = {
        {"a start of width 255", with_start_image_byte(good, width, 255), 0},
        {"a start in text mode 7", with_start_image_byte(good, at::text_mode, 7), 0},
        {"a start whose width is not its mode's", with_start_image_byte(good, width, 40), 0},
        {"a start whose Restore page has no known mode",
         with_start_image_byte(good, at::restore_text_mode, 0), 0},
        {"a start with a header longer than its buffer", with_start_image_byte(good, lengths + 1, 0x08), 0},
        {"a start with a negative header length", with_start_image_byte(good, lengths + 1, 0x80), 0},
        {"a start with a security flag of 2", with_start_image_byte(good, at::security_flags, 2), 0},
        {"a start with a line code past the glyphs", with_start_image_byte(good, codes + 5, 81), 0},
        {"a pass that writes the image's last bytes", appended(pass_record(new_step, width, {255, 0})),
         whole},
        {"a pass that writes a line code past the glyphs", appended(pass_record(new_step, codes, {200})),
         whole},
        {"a pass whose run is longer than its record",
         appended(pass_record(new_step, at::text_mode, {3, 3}, 0, 3)), whole},
        {"a pass on page 4", appended(pass_record(new_step, 0, {'x'}, 4)), whole},
        {"a repeated run past the image's end", appended(repeated_record(codes, 4000, {' '})), whole},
        {"a repeated run of two gigabytes", appended(repeated_record(at::fixed_size, 0x7fffffff, {' ', 7})),
         whole},
        {"a repeated run of a 3-byte pattern", appended(repeated_record(at::fixed_size, 96, {' ', 7, ' '})),
         whole},
        {"repeated runs that cover more than the image",
         appended(repeated_record(at::fixed_size, at::start_size - at::fixed_size, {' ', 7}, 3)), whole},
        {"an undo that carries bytes",
         appended(pass_record(static_cast<uint8_t>(HistoryEvent::undo), 0, {'x'})), whole},
        {"a second start", appended(records_of(good)[0]), whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        const JournalRecovery got = journal_replay(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(got.refused);
        EXPECT_EQ(got.usable, c.used > 0);
        EXPECT_EQ(static_cast<size_t>(got.records_used), c.used);
        EXPECT_EQ(got.records_dropped, 1);
        EXPECT_EQ(editor.screen_width, 80);
        // Nothing the replay took undoes into an image the editor never writes.
        while (history_undo()) {
        }
        EXPECT_EQ(editor.screen_width, 80);
        EXPECT_EQ(editor.text_mode, 3);
    }
}

// A journal with a refused record is kept whatever the answer, and the user is told
// how much was dropped: what follows it may be the drawing.
TEST_F(RecoveryTest, AJournalWithARefusedRecordIsKeptAfterItsRecovery) {
    Bytes bytes = session();
    const Bytes bad = pass_record(static_cast<uint8_t>(HistoryEvent::new_step), at::screen_width, {255, 0});
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const std::string name = leave(bytes);
    EXPECT_TRUE(offer("y Space"));
    EXPECT_EQ(document_page(0)[12 * 80 + 40].ch, '#');
    EXPECT_EQ(editor.screen_width, 80);
    EXPECT_TRUE(some_frame_shows(*console, "The journal was cut short: 1 record was dropped."));
    EXPECT_TRUE(some_frame_shows(*console, "It is kept as "));
    EXPECT_TRUE(std::filesystem::exists(folder + "kept-" + name));
    // The session's own journal carries on only what was taken.
    const std::string text = read_file(journal_path());
    const Bytes carried(text.begin(), text.end());
    reset_program_state();
    console = &install_scripted_console();
    const JournalRecovery again = journal_replay(carried.data(), carried.size());
    EXPECT_FALSE(again.refused);
    EXPECT_EQ(again.records_dropped, 0);
}

// A journal damaged before anything it drew reads as a session that drew nothing.
// Only one read whole goes without a word; the others are kept, and the count of
// what was dropped is shown.
TEST_F(RecoveryTest, AJournalDamagedEarlyIsKeptAndSaysWhatWasDropped) {
    const Bytes good = session();
    const std::vector<Bytes> records = records_of(good);
    ASSERT_GE(records.size(), 3u);
    std::vector<Bytes> flipped = records;
    flipped[1][20] ^= 0x10;  // a bit of the first pass's runs
    std::vector<Bytes> restarted = records;
    restarted.insert(restarted.begin() + 1, records[0]);
    struct Case {
        const char* name;
        std::vector<Bytes> records;
    };
    const Case cases[] = {
        {"a bit flipped in the first pass", flipped},
        {"a second start after the first", restarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        const std::string name = leave(joined(c.records));
        EXPECT_FALSE(offer("Space"));
        EXPECT_FALSE(asked());
        EXPECT_TRUE(some_frame_shows(
            *console, "An earlier journal was cut short: " + std::to_string(c.records.size() - 1) +
                          " records were dropped."));
        EXPECT_EQ(list_dir(folder), std::vector<std::string>{"kept-" + name});
    }
    // A journal read whole that changed nothing goes.
    std::filesystem::remove_all(folder);
    history_start();
    EXPECT_TRUE(journal_open());
    const std::string text = read_file(journal_path());
    journal_close_and_remove();
    leave(Bytes(text.begin(), text.end()));
    EXPECT_FALSE(offer(""));
    EXPECT_EQ(list_dir(folder), std::vector<std::string>{});
}

// Runs the offer in a child that must end within a few seconds: a scan that opens a
// FIFO or reads a device without end would hang or fill the memory.
bool offer_ends(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(5);
        try {
            body();
        } catch (...) {  // a read without end runs out of memory
            _exit(4);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Only regular files of the user's are read, never through a link, and never one
// too long to be a journal; what is not read is not offered.
TEST_F(RecoveryTest, TheScanReadsOnlyRegularFilesOfTheUsers) {
    const Bytes good = session();
    const std::string elsewhere = (dir / "elsewhere.journal").string();
    std::ofstream(elsewhere, std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<long>(good.size()));
    ASSERT_EQ(mkfifo((folder + name_for(ended_pid())).c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder + name_for(ended_pid()));
    std::filesystem::create_symlink(elsewhere, folder + name_for(ended_pid()));
    std::filesystem::create_directory(folder + name_for(ended_pid()));
    const std::vector<std::string> before = list_dir(folder);
    EXPECT_TRUE(offer_ends([&] {
        if (offer("y")) _exit(2);
        if (asked() || some_frame_shows(*console, "kept")) _exit(3);
    }));
    EXPECT_EQ(list_dir(folder), before) << "nothing renamed or removed";

    // Longer than any journal: kept aside unread.
    const std::string name = leave(good);
    std::filesystem::resize_file(folder + name,
                                 std::filesystem::file_size(folder + name) + (size_t{256} << 20));
    EXPECT_FALSE(offer("Space"));
    EXPECT_FALSE(asked());
    EXPECT_TRUE(
        some_frame_shows(*console, "A journal of an earlier session is too large to read. It is kept as"));
    EXPECT_TRUE(std::filesystem::exists(folder + "kept-" + name));
}

// A folder that others can write, or that is not the user's, is not read, and no
// journal is written there; the start-up box says why.
TEST_F(RecoveryTest, AFolderOpenToOthersIsNeitherReadNorWritten) {
    const Bytes good = session();
    const std::string name = leave(good);
    namespace fs = std::filesystem;
    for (const fs::perms mode : {fs::perms::all, fs::perms::owner_all | fs::perms::group_write}) {
        fs::permissions(folder, mode);
        EXPECT_FALSE(offer("y"));
        EXPECT_FALSE(asked());
        EXPECT_TRUE(fs::exists(folder + name));
        std::string error;
        EXPECT_FALSE(journal_open(&error));
        EXPECT_EQ(error, "its folder is not private");
        EXPECT_EQ(list_dir(folder), std::vector<std::string>{name});
    }
}

// The folder of another user (nobody), and in the user's own folder a journal that
// another user wrote, are not read.
TEST_F(RecoveryTest, AnotherUsersFolderOrJournalIsNotRead) {
    if (geteuid() != 0) GTEST_SKIP() << "other users' files need root to make";
    namespace fs = std::filesystem;
    const std::string name = leave(session());
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(offer("y"));
    EXPECT_FALSE(asked());
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(chown((folder + name).c_str(), 65534, 65534), 0);
    EXPECT_FALSE(offer("y"));
    EXPECT_FALSE(asked());
    EXPECT_TRUE(fs::exists(folder + name));
    ASSERT_EQ(chown((folder + name).c_str(), 0, 0), 0);
    EXPECT_FALSE(offer("n Space"));
    EXPECT_TRUE(asked());
}

// Two editors at once: the journal a session writes, and the one an editor is
// asking about, are locked; another editor passes over a locked journal.
TEST_F(RecoveryTest, ALockedJournalIsPassedOver) {
    ASSERT_TRUE(journal_open());
    const int other = open(journal_path().c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the session holds its journal";
    close(other);
    journal_close_and_remove();

    const std::string name = leave(session());
    const int held = open((folder + name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(offer("y"));
    EXPECT_FALSE(asked());
    EXPECT_EQ(list_dir(folder), std::vector<std::string>{name});
    close(held);
    EXPECT_TRUE(offer("y"));
}

// A process id can come back after a reboot. A journal is left alone only while
// the process of its id started no later than the journal did; a carried-on
// journal's start names the session that carries it.
TEST_F(RecoveryTest, AJournalOfAProcessIdInUseAgainIsOffered) {
    const int64_t now = std::time(nullptr), me = recovery_process_start(getpid());
    EXPECT_LE(me, now + 2);
    EXPECT_GE(me, now - 600) << "this test started in the last minutes";
    EXPECT_EQ(recovery_process_start(ended_pid()), -1);

    const Bytes good = session();
    std::vector<Bytes> records = records_of(good);
    Bytes& start = records[0];
    std::memset(&start[5 + 8], 0, 8);  // started in 1970, before any process now
    start[5 + 8] = 100;
    const uint32_t crc = journal_crc32(start.data(), start.size() - 4);
    for (int i = 0; i < 4; ++i) start[start.size() - 4 + i] = static_cast<uint8_t>(crc >> (8 * i));
    const std::string running = leave(good, getppid());
    std::filesystem::rename(folder + running,
                            folder + "session-20260101-101011-" + std::to_string(getppid()) + ".journal");
    const std::string reused = leave(joined(records), getppid());
    EXPECT_TRUE(offer("y"));
    EXPECT_FALSE(std::filesystem::exists(folder + reused));
    EXPECT_EQ(list_dir(folder).size(), 2u) << "the running session's journal and this one's";

    const std::string text = read_file(journal_path());
    int64_t started = 0;
    ASSERT_TRUE(journal_start_time(reinterpret_cast<const uint8_t*>(text.data()), text.size(), started));
    EXPECT_GE(started, now);
    EXPECT_EQ(get_u32(reinterpret_cast<const uint8_t*>(text.data()) + 5 + 8 + 8),
              static_cast<uint32_t>(getpid()));
}

// The question names the date and every page changed, wrapped when they do not fit.
TEST_F(RecoveryTest, TheQuestionKeepsItsVerbWithFourPages) {
    ASSERT_TRUE(journal_open());
    keys("Space p 1 Space p 2 Space p 3 Space");
    const std::string text = read_file(journal_path());
    journal_close_and_remove();
    leave(Bytes(text.begin(), text.end()));
    EXPECT_FALSE(offer("n Space"));
    EXPECT_TRUE(some_frame_shows(*console, "Recover the unsaved drawing of "));
    EXPECT_TRUE(some_frame_shows(*console, "(pages 0, 1, 2, 3)? (Y/N)"));
}

// A session killed in half blocks shows, once recovered, what it showed: the cursor
// is on the half it was on, in the mode it was drawn in.
TEST_F(RecoveryTest, HalfBlocksComeBackAsTheyWereShown) {
    ASSERT_TRUE(journal_open());
    keys("F3 1 E t ~ Space Down Space Right Space");
    ASSERT_EQ(editor.half_block_mode, 1);
    const Frame shown = console->last_frame();
    const int16_t x = editor.cursor_x, y = editor.cursor_y;
    const std::string text = read_file(journal_path());
    journal_close_and_remove();
    leave(Bytes(text.begin(), text.end()));
    EXPECT_TRUE(offer("y"));
    EXPECT_EQ(editor.half_block_mode, 1);
    EXPECT_EQ(editor.cursor_x, x);
    EXPECT_EQ(editor.cursor_y, y);
    run_editor();
    const Frame again = console->last_frame();
    for (int i = 0; i < max_page_cells; ++i) {
        EXPECT_EQ(again.cells[i].ch, shown.cells[i].ch) << "cell " << i;
        EXPECT_EQ(again.cells[i].attr, shown.cells[i].attr) << "cell " << i;
    }
    // N leaves the editor as it was.
    journal_close_and_remove();
    leave(Bytes(text.begin(), text.end()));
    EXPECT_FALSE(offer("n Space"));
    EXPECT_EQ(editor.half_block_mode, 0);
    EXPECT_EQ(editor.plot_rows, page_rows);
}

}  // namespace
