#include "model/journal.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <vector>

#include "app/journal_notices.hpp"
#include "app/kept_drawings.hpp"
#include "app/main_loop.hpp"
#include "app/recovery.hpp"
#include "document_test_support.hpp"
#include "files/screen_files.hpp"
#include "model/history.hpp"
#include "model/sauce.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

bool all_zero(const Bytes& bytes, size_t from) {
    return std::all_of(bytes.begin() + static_cast<long>(from), bytes.end(),
                       [](uint8_t b) { return b == 0; });
}

// Whether this process maps the file, or has it open.
bool maps_file(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(path) != std::string::npos) return true;
    return false;
}
bool holds_file(const std::string& path) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry, error).string().starts_with(path)) return true;
    }
    return maps_file(path);
}

class JournalTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        const char* old = std::getenv("XDG_STATE_HOME");
        old_state = old ? old : "";
        state = (dir / "state").string();
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    void TearDown() override {
        journal_close_and_remove();
        journal_set_reserve_piece(0);
        journal_inject_reserve_fault(0);
        setenv("XDG_STATE_HOME", old_state.c_str(), 1);
        DocumentTest::TearDown();
    }
    // The journal's bytes as they are on disk now, the room reserved after its records
    // included.
    Bytes journal_bytes() {
        const std::string text = read_file(journal_path());
        return Bytes(text.begin(), text.end());
    }
    // A session of a few steps on two pages, one undone; its journal's bytes.
    Bytes session() {
        EXPECT_TRUE(journal_open());
        keys("Space F6 Right*3 F6 p 2 x hi Enter Down Space Ctrl-Z");
        page_record(2).file_name = "PAGE2.SCN";
        keys("Right");  // a name change goes in with the pass after it
        keys("Left Space");
        return journal_bytes();
    }
    // The session ends as a crash leaves it, with `bytes` its journal; a new one starts
    // and takes the recovery it offers. True when the drawing came back.
    // The replay of `bytes` as a new session starts it, the editor as it starts.
    JournalRecovery replayed_in_a_new_session(const Bytes& bytes) {
        reset_program_state();
        console = &install_scripted_console();
        return journal_replay(bytes.data(), bytes.size());
    }
    bool recovered_after_a_crash(const Bytes& bytes) {
        journal_close_and_remove();
        reset_program_state();
        console = &install_scripted_console();
        leave_journal_of_ended_session(bytes);
        console->keys("y");
        bool recovered = false;
        run([&] { recovered = recovery_offer_journals(); });
        return recovered;
    }
    // Leaves `bytes` as the journal of a session whose process is gone; its file name.
    std::string leave_journal_of_ended_session(const Bytes& bytes) {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        EXPECT_FALSE(recovery_process_alive(child));
        const std::string name = "session-20260101-101010-" + std::to_string(child) + ".journal";
        std::ofstream(state + "/morvex/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return name;
    }
    std::string state, old_state;
};

TEST_F(JournalTest, ReplayBringsBackPagesNamesAndHistory) {
    const Bytes bytes = session();
    const Bytes want = document_image_now();
    const int steps = history_undo_count(), redo = history_redo_count();
    const uint8_t page = editor.current_page;
    keys("Ctrl-Z");
    const Bytes after_undo = document_image_now();
    journal_close_and_remove();

    const JournalRecovery got = replayed_in_a_new_session(bytes);
    EXPECT_TRUE(got.usable);
    EXPECT_EQ(got.records_dropped, 0);
    EXPECT_EQ(got.pages_changed, (std::vector<int>{0, 2}));
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_EQ(history_undo_count(), steps);
    EXPECT_EQ(history_redo_count(), redo);
    EXPECT_EQ(editor.current_page, page);
    EXPECT_STREQ(page_record(2).file_name.c_str(), "PAGE2.SCN");
    keys("Ctrl-Z");
    EXPECT_TRUE(document_image_now() == after_undo) << "the recovered history undoes as the first did";
}

// Every way a journal's end can be torn: the records before the tear are taken.
TEST_F(JournalTest, TornJournalsKeepTheirWholeRecords) {
    const Bytes file = session();
    ASSERT_GT(file.size(), journal_bytes_written());
    ASSERT_TRUE(all_zero(file, journal_bytes_written())) << "the room reserved ahead is zeros";
    const Bytes whole(file.begin(), file.begin() + static_cast<long>(journal_bytes_written()));
    // Record boundaries, from the lengths in the frames.
    std::vector<size_t> ends;
    for (size_t at = 0; at < whole.size();) {
        uint32_t length;
        std::memcpy(&length, &whole[at + 1], 4);
        at += 9 + length;
        ends.push_back(at);
    }
    const int records = static_cast<int>(ends.size());
    ASSERT_GE(records, 6);
    const size_t last_start = ends[records - 2], middle_start = ends[2];
    struct Case {
        const char* name;
        Bytes bytes;
        int used, dropped;
    };
    auto cut = [&](size_t n) { return Bytes(whole.begin(), whole.begin() + static_cast<long>(n)); };
    auto changed = [&](size_t at, uint8_t value) {
        Bytes b = whole;
        b[at] = value;
        return b;
    };
    auto with_tail = [](Bytes b, const Bytes& tail) {
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    const Bytes zeros(5000, 0);
    // A record whose store was cut short may be missing any of its bytes.
    auto head_not_stored = [&] {
        Bytes b = whole;
        std::fill(b.begin() + static_cast<long>(last_start), b.begin() + static_cast<long>(last_start) + 5,
                  0);
        return b;
    };
    const Case cases[] = {
        {"whole", whole, records, 0},
        {"cut in the last record", cut(whole.size() - 3), records - 1, 1},
        {"cut in the last frame's length", cut(last_start + 3), records - 1, 1},
        {"bad length", changed(last_start + 4, 0x7F), records - 1, 1},
        {"bad checksum in the middle", changed(middle_start + 6, whole[middle_start + 6] ^ 1), 3,
         records - 3},
        {"unknown record type", changed(middle_start, 'Z'), 3, records - 3},
        {"garbage after the end", with_tail(whole, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), records, 1},
        {"start cut short", cut(100), 0, 1},
        {"empty", {}, 0, 0},
        {"the reserved zeros after the end", with_tail(whole, zeros), records, 0},
        {"cut in the last record, then zeros", with_tail(cut(whole.size() - 3), zeros), records - 1, 1},
        {"cut in the last frame's length, then zeros", with_tail(cut(last_start + 3), zeros), records - 1, 1},
        {"the last record's head not stored", with_tail(head_not_stored(), zeros), records - 1, 1},
        {"bad checksum in the middle, then zeros",
         with_tail(changed(middle_start + 6, whole[middle_start + 6] ^ 1), zeros), 3, records - 3},
        {"start cut short, then zeros", with_tail(cut(100), zeros), 0, 1},
        {"nothing but zeros", zeros, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        const JournalRecovery got = journal_replay(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(got.records_used, c.used);
        EXPECT_EQ(got.records_dropped, c.dropped);
        EXPECT_EQ(got.usable, c.used > 0);
        if (c.used > 0) {
            EXPECT_EQ(got.records.size(), ends[c.used - 1]);
        }
    }
}

// A killed process runs nothing on its way out: what it stored into the mapped
// journal is all there is, its reserved room still zeros. Every record comes back
// and none is said to be dropped.
TEST_F(JournalTest, AKilledSessionIsRecoveredWithNothingDropped) {
    const std::string kept = (dir / "killed").string();
    const pid_t child = fork();
    if (child == 0) {
        if (!journal_open()) _exit(1);
        keys("Space F6 Right*3 F6 p 2 x hi Enter Down Space Ctrl-Z Left Space");
        const int counts[2] = {history_undo_count(), history_redo_count()};
        const Bytes image = document_image_now();
        std::ofstream out(kept, std::ios::binary);
        out.write(reinterpret_cast<const char*>(counts), sizeof counts);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
        out.close();
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string left = read_file(kept);
    ASSERT_EQ(left.size(), 2 * sizeof(int) + document_image::start_size);
    int counts[2];
    std::memcpy(counts, left.data(), sizeof counts);
    const Bytes want(left.begin() + sizeof counts, left.end());

    const std::vector<std::string> names = list_dir(state + "/morvex");
    ASSERT_EQ(names.size(), 1u);
    const std::string text = read_file(state + "/morvex/" + names[0]);
    const Bytes bytes(text.begin(), text.end());
    reset_program_state();
    console = &install_scripted_console();
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    EXPECT_EQ(found.records_dropped, 0);
    ASSERT_LT(found.records.size(), bytes.size()) << "the journal was mapped, with room reserved";
    EXPECT_TRUE(all_zero(bytes, found.records.size()));

    reset_program_state();
    console = &install_scripted_console();
    console->keys("y");
    bool recovered = false;
    run([&] { recovered = recovery_offer_journals(); });
    ASSERT_TRUE(recovered);
    EXPECT_FALSE(some_frame_shows(*console, "dropped"));
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_EQ(history_undo_count(), counts[0]);
    EXPECT_EQ(history_redo_count(), counts[1]);
}

// Records go into the mapped file, which is reserved ahead a piece at a time; where
// a piece cannot be reserved they go by write(2). Either way every record is kept,
// and nothing of the file stays with the process once the journal is closed.
TEST_F(JournalTest, TheJournalGrowsAndFallsBackToWrites) {
    constexpr size_t piece = 4096;
    struct Case {
        const char* name;
        int fault_after;  // reservations that succeed before one fails, or -1
        bool mapped_at_start, mapped_at_end;
    };
    const Case cases[] = {
        {"grows piece by piece", -1, true, true},
        {"the file system cannot reserve", 0, false, false},
        {"the disk fills while it grows", 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        journal_set_reserve_piece(piece);
        if (c.fault_after >= 0)
            journal_inject_reserve_fault(c.fault_after ? ENOSPC : EOPNOTSUPP, c.fault_after);
        ASSERT_TRUE(journal_open());
        const std::string path = journal_path();
        EXPECT_EQ(journal_mapped(), c.mapped_at_start);
        EXPECT_EQ(maps_file(path), c.mapped_at_start);
        const size_t first = journal_bytes().size();
        keys("F6 Right*75 Down Left*75 Down Right*75 Down Left*75 F6 p 1 Space");
        EXPECT_EQ(journal_mapped(), c.mapped_at_end);
        const Bytes bytes = journal_bytes();
        if (c.mapped_at_end) {
            EXPECT_GE(bytes.size(), first + 2 * piece) << "grown twice at least";
            EXPECT_EQ(bytes.size() % piece, 0u);
        } else {
            EXPECT_EQ(bytes.size(), journal_bytes_written()) << "written at the end of the records";
        }
        const Bytes want = document_image_now();
        const int steps = history_undo_count();
        journal_close_and_remove();
        EXPECT_FALSE(holds_file(path));

        const JournalRecovery got = replayed_in_a_new_session(bytes);
        EXPECT_EQ(got.records_dropped, 0);
        EXPECT_TRUE(document_image_now() == want);
        EXPECT_EQ(history_undo_count(), steps);
    }
}

// A child of a fork does not share the mapped journal, grown or not.
TEST_F(JournalTest, AForkedChildDoesNotMapTheJournal) {
    journal_set_reserve_piece(4096);
    ASSERT_TRUE(journal_open());
    for (const char* more : {"", "F6 Right*60 Down Left*60 F6"}) {
        keys(more);
        ASSERT_TRUE(maps_file(journal_path()));
        const pid_t child = fork();
        if (child == 0) _exit(maps_file(journal_path()) ? 1 : 0);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << (*more ? "after growing" : "at the start");
    }
}

TEST_F(JournalTest, TheAccessCodeIsNeverInTheClear) {
    std::memcpy(access_code, "Zq7#wordOK\r", 11);
    page_record(0).header.security = 1;
    history_start();
    ASSERT_TRUE(journal_open());
    keys("Space");
    const Bytes bytes = journal_bytes();
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.find("Zq7#word"), std::string::npos);
    journal_close_and_remove();

    reset_program_state();
    journal_replay(bytes.data(), bytes.size());
    EXPECT_EQ(std::memcmp(access_code, "Zq7#wordOK\r", 11), 0);
    EXPECT_EQ(page_record(0).header.security, 1);
}

TEST_F(JournalTest, ASaveOfEveryChangedPageRemovesTheJournal) {
    ASSERT_TRUE(journal_open());
    const std::string first = journal_path();
    keys("Space p 1 Space");
    keys("w");  // page 1 saved; page 0 is still unsaved: the journal starts again from here
    const std::string second = journal_path();
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_FALSE(std::filesystem::exists(first) && first != second);
    EXPECT_FALSE(first != second && holds_file(first)) << "the first one neither mapped nor open";
    keys("p 0 w");
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_FALSE(holds_file(second)) << "neither mapped nor open";
    keys("Right Space");  // the next change starts a journal again
    EXPECT_FALSE(journal_path().empty());
    EXPECT_TRUE(std::filesystem::exists(journal_path()));
    journal_close_and_remove();
    EXPECT_TRUE(list_dir(state + "/morvex").empty()) << "a normal quit leaves nothing";
}

// A journal left by a process that is gone is offered; one of a running process is not.
TEST_F(JournalTest, RecoveryOffersOnlyJournalsOfEndedSessions) {
    const Bytes bytes = session();
    journal_close_and_remove();
    const std::string folder = state + "/morvex/";
    const std::string gone = leave_journal_of_ended_session(bytes);
    const std::string running = "session-20260101-101011-" + std::to_string(getppid()) + ".journal";
    std::ofstream(folder + running, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    EXPECT_TRUE(recovery_process_alive(getppid()));

    reset_program_state();
    console = &install_scripted_console();
    const Bytes fresh = document_image_now();
    console->keys("n Space");
    bool recovered = true;
    run([&] { recovered = recovery_offer_journals(); });
    EXPECT_FALSE(recovered);
    EXPECT_TRUE(some_frame_shows(*console, "Recover the unsaved drawing of "));
    EXPECT_TRUE(some_frame_shows(*console, "(pages 0, 2)? (Y/N)"));
    EXPECT_TRUE(some_frame_shows(*console, "The unsaved drawing is kept in"));
    EXPECT_TRUE(document_image_now() == fresh) << "N changes nothing";
    EXPECT_EQ(list_dir(folder), (std::vector<std::string>{"kept-" + gone, running}));
    // Kept without the room the journal had reserved after its records.
    const size_t records = journal_replay(bytes.data(), bytes.size()).records.size();
    ASSERT_LT(records, bytes.size()) << "the session's journal had room reserved";
    EXPECT_EQ(read_file(folder + "kept-" + gone).size(), records);
    reset_program_state();
    console = &install_scripted_console();

    // Y takes it, and the journal goes on as this session's.
    std::filesystem::rename(folder + "kept-" + gone, folder + gone);
    console->keys("y");
    run([&] { recovered = recovery_offer_journals(); });
    EXPECT_TRUE(recovered);
    EXPECT_EQ(fixture_page(0)[12 * 80 + 40].ch, '#');
    EXPECT_EQ(editor.current_page, 2);
    EXPECT_FALSE(std::filesystem::exists(folder + gone));
    EXPECT_TRUE(std::filesystem::exists(journal_path()));
    EXPECT_TRUE(std::filesystem::exists(folder + running));
    // The recovered pages are not in their files: saving one keeps the journal.
    keys("w");
    const std::string carried = journal_path();
    EXPECT_TRUE(std::filesystem::exists(carried));
    keys("p 0 w");
    EXPECT_FALSE(std::filesystem::exists(carried));
    EXPECT_FALSE(holds_file(carried));
}

// A page of tall art keeps through a crash what its file gave it: its size as a
// canvas, the SAUCE record (the art layouts write it back), its layout and bright
// backgrounds from the iCE flag; saved back, the file is whole again.
TEST_F(JournalTest, RecoveredArtKeepsItsSizeRecordAndLayout) {
    std::string art = "\x1b[0m";
    for (int row = 0; row < 31; ++row) art += "row " + std::to_string(row) + "\r\n";
    SauceInfo record;
    record.present = true;
    record.title = "Tall";
    record.author = "Ann";
    record.data_type = SauceDataType::character;
    record.file_type = sauce_file_type::ansi;
    record.tinfo[0] = 80;
    record.tinfo[1] = 31;
    record.flags = sauce_flag_ice;
    record.comments = {"first line", "second"};
    std::vector<uint8_t> tail;
    sauce_append(record, tail);
    art.append(tail.begin(), tail.end());
    write_file("TALL.ANS", art);

    ASSERT_TRUE(journal_open());
    page_record(0).file_name = "TALL.ANS";
    page_record(0).file_format = format_guess;
    keys("l Space");  // a plot
    ASSERT_EQ(page_record(0).file_format, format_ansi_art);
    ASSERT_EQ(document_page_size(0).height, 31);
    ASSERT_TRUE(page_record(0).sauce.present);
    const SauceInfo loaded = page_record(0).sauce;
    const Bytes bytes = journal_bytes();
    journal_close_and_remove();

    reset_program_state();
    console = &install_scripted_console();
    const std::string name = leave_journal_of_ended_session(bytes);
    console->keys("n Space");
    run([] { recovery_offer_journals(); });
    EXPECT_FALSE(page_record(0).sauce.present) << "N leaves the pages as they were";
    EXPECT_FALSE(document_page_size(0).canvas);
    EXPECT_EQ(editor.bright_backgrounds, 0);

    std::filesystem::rename(state + "/morvex/kept-" + name, state + "/morvex/" + name);
    console->keys("y");
    bool recovered = false;
    run([&] { recovered = recovery_offer_journals(); });
    ASSERT_TRUE(recovered);
    EXPECT_TRUE(page_record(0).sauce == loaded);
    EXPECT_EQ(page_record(0).sauce.comments, (std::vector<std::string>{"first line", "second"}));
    EXPECT_EQ(page_record(0).file_format, format_ansi_art);
    EXPECT_EQ(editor.bright_backgrounds, 1);
    EXPECT_EQ(fixture_page(0)[0].ch, 'r');
    EXPECT_EQ(document_page_size(0).height, 31);
    EXPECT_EQ(page_cell(4, 30).ch, '3');

    // Under a new name the page saves as ANSI art, every row and its record.
    page_record(0).file_name = "TOP.ANS";
    keys("w");
    size_t content = 0;
    const std::string top = read_file("TOP.ANS");
    const SauceInfo saved = sauce_read({reinterpret_cast<const uint8_t*>(top.data()), top.size()}, &content);
    EXPECT_EQ(saved.title, "Tall");
    EXPECT_EQ(saved.comments.size(), 2u);
    EXPECT_TRUE(saved.ice());
}

// The records' check is the CRC-32 of zip and PNG: the standard check values, and the
// same result when the bytes come in pieces of any length and alignment.
TEST(JournalCrc, IsTheStandardCrc32InOnePieceOrMany) {
    const auto crc_of = [](std::string_view text) {
        return journal_crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(crc_of(""), 0x00000000u);
    EXPECT_EQ(crc_of("a"), 0xE8B7BE43u);
    EXPECT_EQ(crc_of("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc_of("The quick brown fox jumps over the lazy dog"), 0x414FA339u);

    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 3));
    const uint32_t whole = journal_crc32(bytes.data(), bytes.size());
    for (size_t piece : {1, 3, 4, 5, 8, 13}) {
        uint32_t crc = 0;
        for (size_t at = 0; at < bytes.size(); at += piece)
            crc = journal_crc32(bytes.data() + at, std::min(piece, bytes.size() - at), crc);
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
}

// The folding takes 64 bytes and more in steps of 16 and leaves the rest to the
// tables: every length around those steps, at every alignment and split at any
// place, gives what the tables alone give.
TEST(JournalCrc, FoldingAgreesWithTheTables) {
    if (!journal_crc32_folds()) GTEST_SKIP() << "this processor has no carry-less multiply";
    std::vector<uint8_t> bytes(300 + 16);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    for (size_t align = 0; align < 16; ++align)
        for (size_t size = 0; size <= 300; ++size) {
            const uint8_t* data = bytes.data() + align;
            const uint32_t want = journal_crc32_by_tables(data, size, 0x5A5A5A5Au);
            ASSERT_EQ(journal_crc32(data, size, 0x5A5A5A5Au), want) << size << " bytes at +" << align;
        }
    const uint32_t whole = journal_crc32_by_tables(bytes.data(), 300);
    for (size_t split = 0; split <= 300; ++split) {
        const uint32_t first = journal_crc32(bytes.data(), split);
        ASSERT_EQ(journal_crc32(bytes.data() + split, 300 - split, first), whole) << "split at " << split;
    }
    // All ones and all zeros, where a lane's carry would show.
    for (const uint8_t fill : {uint8_t{0}, uint8_t{0xFF}}) {
        const std::vector<uint8_t> same(4096 + 7, fill);
        EXPECT_EQ(journal_crc32(same.data(), same.size()), journal_crc32_by_tables(same.data(), same.size()));
    }
}

}  // namespace

namespace {

// A journal that cannot be written at all (here: a file size limit below its first
// record) says why, and leaves no half-written file behind.
TEST_F(JournalTest, AJournalThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    struct sigaction ignore {
    }, old_action{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_action);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    const rlimit small{1000, old_limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    std::string error;
    const bool opened = journal_open(&error);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_action, nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, std::string("it could not be written: ") + std::strerror(EFBIG));
    EXPECT_TRUE(list_dir(state + "/morvex").empty());
    EXPECT_EQ(journal_path(), "");
    keys("Space");  // passes after it find no journal to write to
}

}  // namespace

namespace {

// A file size limit, so that a write past it meets a full disk; the limit goes back
// when it goes out of scope.
struct FullDiskAfter {
    explicit FullDiskAfter(size_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action);
        getrlimit(RLIMIT_FSIZE, &old_limit);
        const rlimit small{static_cast<rlim_t>(bytes), old_limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDiskAfter() {
        setrlimit(RLIMIT_FSIZE, &old_limit);
        sigaction(SIGXFSZ, &old_action, nullptr);
    }
    struct sigaction old_action {};
    rlimit old_limit{};
};

// A journal that stops while the editor runs says so once, in the start-up's box,
// broken between words: a disk that fills, and a new journal after a save that
// cannot be made.
TEST_F(JournalTest, AJournalThatStopsSaysSoOnce) {
    struct Case {
        const char* name;
        bool disk_fills;
        const char* first_line;
        const char* second_line;
    };
    const Case cases[] = {
        {"the disk fills", true, "No journal: it could not be written:", "File too large"},
        {"no new journal after a save", false, "No journal: Not a directory", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        journal_inject_reserve_fault(EOPNOTSUPP);  // records go by write(2), which meets the limit
        ASSERT_TRUE(journal_open());
        keys("Space");
        std::optional<FullDiskAfter> limit;
        if (c.disk_fills) {
            limit.emplace(journal_bytes_written() + 40);
        } else {
            keys("w");  // nothing unsaved: the journal goes, the next change starts one
            write_file("not-a-directory", "");
            setenv("XDG_STATE_HOME", (dir / "not-a-directory").c_str(), 1);
        }
        console->frames.clear();
        keys("F6 Right*5 F6 Enter");  // the box takes the Enter
        EXPECT_TRUE(some_frame_shows(*console, "MORVEX error:"));
        EXPECT_TRUE(some_frame_shows(*console, c.first_line));
        if (c.second_line) {
            EXPECT_TRUE(some_frame_shows(*console, std::string("  ") + c.second_line));
        }
        console->frames.clear();
        keys("Down Space Down Space p 1 Space");
        EXPECT_FALSE(some_frame_shows(*console, "No journal")) << "said once";
        limit.reset();
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
}

// Without a journal from the start the box comes once, after the title, and the
// quit keeps nothing.
TEST_F(JournalTest, AJournalThatCannotStartSaysSoOnceAtStartUp) {
    write_file("not-a-directory", "");
    setenv("XDG_STATE_HOME", (dir / "not-a-directory").c_str(), 1);
    console->keys("Enter Enter Space Right Space q y");  // the title, the box, a drawing
    char prog[] = "morvex";
    char* argv[] = {prog};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run([&] { run_program(1, argv); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int boxes = 0;
    bool shown_before = false;
    for (const Frame& frame : console->frames) {
        const bool shown = frame.row_text(12).find("No journal: Not a directory") != std::string::npos;
        boxes += shown && !shown_before;
        shown_before = shown;
    }
    EXPECT_EQ(boxes, 1);
}

// A recovered drawing whose journal cannot go on says so, and stays kept for
// morvex --recover instead of being offered again as a crash at the next start.
TEST_F(JournalTest, ARecoveredSessionWithoutAJournalSaysSo) {
    const Bytes bytes = session();
    const Bytes want = document_image_now();
    journal_close_and_remove();
    reset_program_state();
    console = &install_scripted_console();
    const std::string name = leave_journal_of_ended_session(bytes);
    console->keys("y Enter");
    bool recovered = false;
    {
        const FullDiskAfter limit(1000);
        run([&] {
            recovered = recovery_offer_journals();
            journal_notices_show();
        });
    }
    EXPECT_TRUE(recovered);
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_TRUE(some_frame_shows(*console, "No journal: it could not be written:"));
    EXPECT_EQ(journal_path(), "");
    EXPECT_EQ(list_dir(state + "/morvex"), (std::vector<std::string>{"kept-" + name}));
}

// Another program cuts the journal's file short while the editor draws: a store into
// the mapping meets SIGBUS, a growth finds the file shorter, a write(2) finds it so
// too, and a cut within the mapping's last page (whose stores just vanish) is found
// at idle. The editor goes on, says where the new journal is, and that journal
// brings back the unsaved page, undo and redo after the cut included.
TEST_F(JournalTest, AJournalCutShortUnderTheEditorIsRebuilt) {
    struct Case {
        const char* name;
        bool by_writes;
        bool within_the_last_page;
        const char* keys_after_the_cut;
    };
    const Case cases[] = {
        {"a store into the mapping", false, false, "Down Space"},
        {"a store that grows the file", false, false, "*"},
        {"a write(2)", true, false, "Down Space"},
        {"a cut within the last page", false, true, "Down Space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        journal_set_reserve_piece(4096);
        if (c.by_writes) journal_inject_reserve_fault(EOPNOTSUPP);
        ASSERT_TRUE(journal_open());
        keys("Space p 1 Space w p 0 Right Space");  // page 1 saved, page 0 not
        ASSERT_EQ(journal_mapped(), !c.by_writes);
        const size_t cut = c.within_the_last_page ? journal_bytes_written() + 1 : 0;
        ASSERT_EQ(::truncate(journal_path().c_str(), static_cast<off_t>(cut)), 0);
        console->frames.clear();
        if (c.within_the_last_page) {
            keys(c.keys_after_the_cut);
            EXPECT_FALSE(some_frame_shows(*console, "Another program")) << "not noticed yet";
            journal_sync();  // what a second without keys runs
        } else {
            console->keys(c.keys_after_the_cut);
        }
        keys("Right Enter");  // the notice takes one of them
        EXPECT_TRUE(some_frame_shows(*console, "Another program cut the journal short"));
        EXPECT_TRUE(some_frame_shows(*console, journal_path().substr(journal_path().size() - 30)));
        keys("Down Space Ctrl-Z Ctrl-Y Ctrl-Z Down Space");
        const Bytes want = document_image_now();
        const Bytes bytes = journal_bytes();
        journal_close_and_remove();

        const JournalRecovery got = replayed_in_a_new_session(bytes);
        EXPECT_TRUE(got.usable);
        EXPECT_EQ(got.records_dropped, 0);
        EXPECT_EQ(got.pages_changed, std::vector<int>{0}) << "page 1 is as its file holds it";
        EXPECT_TRUE(document_image_now() == want);
    }
}

// A journal rebuilt while the cursor is in half blocks says so, as a new one does:
// its place is in half-block units, and the recovery shows the mode it was drawn in.
TEST_F(JournalTest, ARebuiltJournalKeepsTheHalfBlockMode) {
    ASSERT_TRUE(journal_open());
    keys("F3 1 E t ~ Space Down Space");
    ASSERT_EQ(editor.half_block_mode, 1);
    ASSERT_EQ(::truncate(journal_path().c_str(), 0), 0);
    keys("Right Space Enter");  // the notice takes the Enter
    const int16_t x = editor.cursor_x, y = editor.cursor_y;
    const Bytes want = document_image_now();
    ASSERT_TRUE(recovered_after_a_crash(journal_bytes()));
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_EQ(editor.half_block_mode, 1);
    EXPECT_EQ(editor.cursor_x, x);
    EXPECT_EQ(editor.cursor_y, y);
}

// A journal started again after a save begins with steps of the history it does not
// hold: a join to the step in progress, an undo or a redo of a step from before it
// goes in as the bytes it changed, so that nothing after it is dropped. The steps it
// does hold still undo after a recovery.
TEST_F(JournalTest, AJournalStartedAfterASaveTakesStepsFromBeforeIt) {
    ASSERT_TRUE(journal_open());
    keys("Space Right Space w");     // saved: the journal goes
    keys("Down Space Right Space");  // a new journal, then a Space that joins its step
    keys("Ctrl-Z Ctrl-Z Ctrl-Y Down Down Space Ctrl-Z Ctrl-Y Ctrl-Y Down Space");
    const Bytes want = document_image_now();
    const Bytes bytes = journal_bytes();
    keys("Ctrl-Z");
    const Bytes after_undo = document_image_now();
    journal_close_and_remove();

    const JournalRecovery got = replayed_in_a_new_session(bytes);
    EXPECT_EQ(got.records_dropped, 0);
    EXPECT_TRUE(document_image_now() == want);
    keys("Ctrl-Z");
    EXPECT_TRUE(document_image_now() == after_undo) << "the last step still undoes";
}

// Only a store into the journal is caught: any other SIGBUS still ends the program.
TEST_F(JournalTest, OtherBusErrorsStillEndTheProgram) {
    write_file("short", std::string(8192, 'x'));
    const pid_t child = fork();
    if (child == 0) {
        if (!journal_open() || !journal_mapped()) _exit(3);
        const int fd = ::open("short", O_RDWR);
        auto* other =
            static_cast<volatile char*>(::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (::ftruncate(fd, 0) != 0) _exit(3);
        other[4096] = 'y';
        _exit(2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Ended by the signal, or by a sanitizer's report of it.
    const bool by_bus = WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS;
    const bool by_report = WIFEXITED(status) && WEXITSTATUS(status) != 2 && WEXITSTATUS(status) != 3;
    EXPECT_TRUE(by_bus || by_report) << "status " << status;
}

// A confirmed quit keeps the journal when a page differs from its file, without its
// reserved room, and says so on stderr after the exit text; with every page saved it
// leaves nothing.
TEST_F(JournalTest, AQuitKeepsTheUnsavedPages) {
    struct Case {
        const char* name;
        const char* keys;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"two pages unsaved", "Space p 2 Space p 1 Space w q y", {0, 2}},
        {"one page unsaved", "p 3 Space q y", {3}},
        {"every page saved", "Space w p 1 Space w q y", {}},
        {"nothing drawn", "q y", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(state);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        console->keys(std::string("Enter ") + c.keys);  // Enter closes the title window
        char prog[] = "morvex";
        char* argv[] = {prog};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run([&] { run_program(1, argv); });
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thank you for using MORVEX\n");
        const std::string said = testing::internal::GetCapturedStderr();
        const std::vector<std::string> left = list_dir(state + "/morvex");
        if (c.kept.empty()) {
            EXPECT_TRUE(left.empty());
            EXPECT_EQ(said, "");
            continue;
        }
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(left[0].starts_with("kept-session-")) << left[0];
        const std::string path = state + "/morvex/" + left[0];
        const std::string text = read_file(path);
        const Bytes bytes(text.begin(), text.end());
        reset_program_state();
        const JournalRecovery got = journal_replay(bytes.data(), bytes.size());
        // A replay also counts a page changed and saved since the journal began.
        EXPECT_TRUE(std::ranges::includes(got.pages_changed, c.kept));
        EXPECT_EQ(got.records.size(), bytes.size()) << "kept without its reserved room";
        const std::string pages = c.kept.size() == 1 ? "page 3 is" : "pages 0, 2 are";
        EXPECT_EQ(said, "morvex: the unsaved " + pages + " kept in " + path +
                            "\nmorvex: 'morvex --recover' brings " + (c.kept.size() == 1 ? "it" : "them") +
                            " back\n");
    }
}

// A journal that stopped on a full disk is still kept at the quit, and the lines say
// it holds the drawing as far as it got.
TEST_F(JournalTest, AQuitKeepsAJournalThatStopped) {
    journal_inject_reserve_fault(EOPNOTSUPP);  // records go by write(2), which meets the limit
    ASSERT_TRUE(journal_open());
    keys("Space");
    const Bytes first = document_image_now();
    JournalKept kept;
    {
        const FullDiskAfter limit(journal_bytes_written() + 10);
        keys("p 2 Space Enter");  // the "No journal" box takes the Enter
        kept = journal_close_at_quit();
    }
    ASSERT_FALSE(kept.whole);
    EXPECT_EQ(kept.pages, (std::vector<int>{0, 2}));
    const std::string text = read_file(kept.path);
    const Bytes bytes(text.begin(), text.end());
    reset_program_state();
    EXPECT_TRUE(journal_replay(bytes.data(), bytes.size()).usable);
    EXPECT_TRUE(document_image_now() == first) << "the drawing up to the full disk";
    EXPECT_NE(journal_notices_kept_text(kept).find(" (as far as the journal got before it stopped)\n"),
              std::string::npos);
}

// A file cut short and made long again under the editor shows no change of length,
// but zeros where its records were: the quit reads the records back, and what it
// keeps is a journal rebuilt from the document.
TEST_F(JournalTest, AQuitKeepsTheDrawingOfAJournalCutAndGrownAgain) {
    for (const bool by_writes : {false, true}) {
        SCOPED_TRACE(by_writes ? "written by write(2)" : "mapped");
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        if (by_writes) journal_inject_reserve_fault(EOPNOTSUPP);
        ASSERT_TRUE(journal_open());
        keys("Space p 2 Space");
        const Bytes want = document_image_now();
        const auto length = static_cast<off_t>(std::filesystem::file_size(journal_path()));
        ASSERT_EQ(::truncate(journal_path().c_str(), 0), 0);
        ASSERT_EQ(::truncate(journal_path().c_str(), length), 0);
        const JournalKept kept = journal_close_at_quit();
        ASSERT_FALSE(kept.path.empty());
        const std::string text = read_file(kept.path);
        const Bytes bytes(text.begin(), text.end());
        reset_program_state();
        const JournalRecovery got = journal_replay(bytes.data(), bytes.size());
        EXPECT_EQ(got.pages_changed, (std::vector<int>{0, 2}));
        EXPECT_TRUE(document_image_now() == want);
        std::filesystem::remove(kept.path);
    }
}

// Writes `bytes` as a kept journal last written `days_ago`; its path.
std::string keep_journal(const std::string& folder, const std::string& name, const Bytes& bytes,
                         int days_ago) {
    const std::string path = folder + "/kept-" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    const timespec when[2] = {{std::time(nullptr) - days_ago * 86400L, 0},
                              {std::time(nullptr) - days_ago * 86400L, 0}};
    utimensat(AT_FDCWD, path.c_str(), when, 0);
    return path;
}

// morvex --recover lists the kept drawings newest first, with their date, pages and
// the pages' file names, and a letter opens one as Y to the recovery question does; Escape opens none.
TEST_F(JournalTest, RecoverListsKeptDrawingsAndOpensTheOneChosen) {
    const std::string folder = state + "/morvex";
    std::vector<Bytes> drawings;
    std::vector<Bytes> images;
    for (const char* keys_of_one : {"Space", "p 2 Space p 3 Space", "p 1 x one Enter"}) {
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        page_record(2).file_name = "TWO.SCN";
        page_record(3).file_name = "THREE.SCN";
        ASSERT_TRUE(journal_open());
        keys(keys_of_one);
        drawings.push_back(journal_bytes());
        images.push_back(document_image_now());
        journal_close_and_remove();
    }
    reset_program_state();
    console = &install_scripted_console();
    std::filesystem::create_directories(folder);
    keep_journal(folder, "session-a.journal", drawings[0], 3);
    const std::string middle = keep_journal(folder, "session-b.journal", drawings[1], 2);
    keep_journal(folder, "session-c.journal", drawings[2], 1);
    write_file(folder + "/kept-unreadable.journal", "not a journal");
    const Bytes fresh = document_image_now();

    console->keys("Esc");
    bool opened = true;
    run([&] { opened = kept_drawings_choose(); });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(document_image_now() == fresh) << "listing changes nothing";
    const Frame& list = console->frames.back();
    const auto row_of = [&](const std::string& text) {
        for (int row = 0; row < 25; ++row)
            if (list.row_text(row).find(text) != std::string::npos) return row;
        return -1;
    };
    const int a = row_of("  a  "), b = row_of("  b  "), c = row_of("  c  ");
    ASSERT_GE(a, 0);
    EXPECT_NE(list.row_text(a).find("page 1"), std::string::npos) << "the newest first";
    EXPECT_NE(list.row_text(b).find("pages 2, 3   TWO.SCN, THREE.SCN"), std::string::npos);
    EXPECT_NE(list.row_text(c).find("page 0"), std::string::npos);
    EXPECT_EQ(row_of("  d  "), -1) << "what cannot be read is not offered";
    char date[40];
    const std::time_t when = std::time(nullptr) - 2 * 86400L;
    std::tm local{};
    localtime_r(&when, &local);
    std::strftime(date, sizeof date, "%d %b %Y", &local);
    EXPECT_NE(list.row_text(b).find(date), std::string::npos);

    console->keys("b");
    run([&] { opened = kept_drawings_choose(); });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(document_image_now() == images[1]);
    EXPECT_FALSE(std::filesystem::exists(middle)) << "carried on as this session's journal";
    EXPECT_TRUE(std::filesystem::exists(journal_path()));
    keys("w p 2 w");  // both pages saved: the journal goes
    EXPECT_TRUE(journal_path().empty() || !std::filesystem::exists(journal_path()));
}

// At start-up the kept journals last written more than 30 days ago go; nothing else does.
TEST_F(JournalTest, KeptJournalsGoAfterThirtyDays) {
    const std::string folder = state + "/morvex";
    std::filesystem::create_directories(folder + "/kept-a-directory");
    const std::string old_kept = keep_journal(folder, "old.journal", {1}, 31);
    const std::string young_kept = keep_journal(folder, "young.journal", {1}, 29);
    const std::string old_other = folder + "/session-20200101-000000-1.journal";
    std::filesystem::copy_file(old_kept, old_other);
    const timespec old[2] = {{std::time(nullptr) - 40 * 86400L, 0}, {std::time(nullptr) - 40 * 86400L, 0}};
    utimensat(AT_FDCWD, old_other.c_str(), old, 0);
    utimensat(AT_FDCWD, (folder + "/kept-a-directory").c_str(), old, 0);
    kept_drawings_expire(std::time(nullptr));
    EXPECT_EQ(list_dir(folder), (std::vector<std::string>{"kept-a-directory", "kept-young.journal",
                                                          "session-20200101-000000-1.journal"}));
}

}  // namespace

namespace {

// A journal of the version before pages of any size is never read as this one: its
// start says which version it is, and it is kept aside with that said.
TEST_F(JournalTest, AJournalOfAnotherVersionIsKeptAsideUnread) {
    Bytes bytes = session();
    journal_close_and_remove();
    const size_t version = 5 + 7;  // the magic's last byte, past the record's type and length
    ASSERT_EQ(bytes[version], '4');
    bytes[version] = '1';
    const size_t length = bytes[1] | bytes[2] << 8 | bytes[3] << 16 | static_cast<size_t>(bytes[4]) << 24;
    const uint32_t crc = journal_crc32(bytes.data(), 5 + length);
    for (int i = 0; i < 4; ++i) bytes[5 + length + i] = static_cast<uint8_t>(crc >> (8 * i));
    reset_program_state();
    console = &install_scripted_console();
    const std::string name = leave_journal_of_ended_session(bytes);
    console->keys("Space");
    bool recovered = true;
    run([&] { recovered = recovery_offer_journals(); });
    EXPECT_FALSE(recovered);
    EXPECT_TRUE(some_frame_shows(*console, "A journal of another version of MORVEX is not read."));
    EXPECT_EQ(list_dir(state + "/morvex"), (std::vector<std::string>{"kept-" + name}));
    EXPECT_FALSE(some_frame_shows(*console, "Recover the unsaved drawing"));
}

// A start record of this version made one of an older version: the magic's last
// byte, and for version 3 the image's hash by FNV-1a; version 2 has no description
// of its image at all.
Bytes older_start(const Bytes& start, char version) {
    const size_t described = 5 + 8 + 8 + 4 + page_count * (FileName::max_length + 3) + 5;  // past the place
    Bytes out(start.begin(), start.end() - 4);
    out[12] = static_cast<uint8_t>(version);
    if (version == '2') {
        out.erase(out.begin() + static_cast<long>(described),
                  out.begin() + static_cast<long>(described + 12));
    } else {
        uint64_t hash = 14695981039346656037ull;
        for (size_t i = described + 12; i < out.size(); ++i) hash = (hash ^ out[i]) * 1099511628211ull;
        for (int i = 0; i < 8; ++i) out[described + 4 + i] = static_cast<uint8_t>(hash >> (8 * i));
    }
    const size_t length = out.size() - 5;
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(length >> (8 * i));
    const uint32_t crc = journal_crc32(out.data(), out.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return out;
}

// Extended colours come back through a crash. Journals of the versions before (a
// start without its image's description, a hash by FNV-1a, passes that hold their old
// bytes) are still read, and one recovered goes on in its own form, so that a second
// crash reads it whole. A start whose image is not the one its hash was taken of is
// refused.
TEST_F(JournalTest, ColoursAndTheVersionsBeforeThem) {
    const Bytes first_image = document_image_now();
    const Bytes plain = session();
    journal_close_and_remove();
    const size_t start_length =
        plain[1] | plain[2] << 8 | plain[3] << 16 | static_cast<size_t>(plain[4]) << 24;
    const Bytes start(plain.begin(), plain.begin() + static_cast<long>(9 + start_length));
    for (const char version : {'2', '3'}) {
        SCOPED_TRACE(version);
        reset_program_state();
        console = &install_scripted_console();
        const Bytes older = older_start(start, version);
        const JournalRecovery found = journal_replay(older.data(), older.size());
        ASSERT_TRUE(found.usable);
        EXPECT_TRUE(document_image_now() == first_image);
        ASSERT_TRUE(journal_open_with(found.records, found.start_image));
        editor.symbol = '#';
        keys("Down Space F6 Right*2 F6 Ctrl-Z Right Space");
        ASSERT_EQ(history_undo_count(), 2);
        const Bytes want = document_image_now();
        const Bytes carried = journal_bytes();
        EXPECT_EQ(carried[12], version);
        journal_close_and_remove();
        reset_program_state();
        console = &install_scripted_console();
        const JournalRecovery again = journal_replay(carried.data(), carried.size());
        EXPECT_TRUE(again.usable);
        EXPECT_FALSE(again.refused);
        EXPECT_EQ(again.records_dropped, 0);
        EXPECT_TRUE(document_image_now() == want);
    }
    // A changed start image, with a good checksum, but not the hash's image.
    Bytes forged = plain;
    forged[start_length - 100] ^= 1;
    const uint32_t forged_crc = journal_crc32(forged.data(), 5 + start_length);
    for (int i = 0; i < 4; ++i) forged[5 + start_length + i] = static_cast<uint8_t>(forged_crc >> (8 * i));
    reset_program_state();
    console = &install_scripted_console();
    EXPECT_FALSE(journal_replay(forged.data(), forged.size()).usable);

    reset_program_state();
    console = &install_scripted_console();
    ASSERT_TRUE(journal_open());
    editor.pen_colours = CellColours{colour_rgb(0x008080), colour_256(52)};
    keys("Space Right Space p 1 Space");
    const Bytes want = document_image_now();
    const Bytes bytes = journal_bytes();
    journal_close_and_remove();
    reset_program_state();
    console = &install_scripted_console();
    EXPECT_TRUE(journal_replay(bytes.data(), bytes.size()).usable);
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_EQ(document_page_colours(0).count(), 2u);
    EXPECT_EQ(document_colours(1, 12 * 80 + 41), (CellColours{colour_rgb(0x008080), colour_256(52)}));
}

// The font an XBin brought comes back with a recovered page, so that a save over the
// file after a crash still carries it.
TEST_F(JournalTest, ARecoveredPageKeepsTheFontItsFileBrought) {
    std::string xbin = "XBIN\x1a";
    xbin += {80, 0, 3, 0, 8, 0x02};  // 80 x 3, a font of 8 rows, no palette, raw cells
    std::vector<uint8_t> font(8 * 256);
    for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 7 % 251);
    xbin.append(font.begin(), font.end());
    for (int i = 0; i < 80 * 3; ++i) xbin += {static_cast<char>('a' + i % 26), 0x1E};
    write_file("FONT.XB", xbin);
    ASSERT_TRUE(journal_open());
    page_record(0).file_name = "FONT.XB";
    page_record(0).file_format = format_guess;
    keys("l Space");
    ASSERT_EQ(page_record(0).sauce.file_font, font);
    ASSERT_TRUE(recovered_after_a_crash(journal_bytes()));
    EXPECT_EQ(page_record(0).file_format, format_xbin);
    EXPECT_EQ(page_record(0).sauce.file_font, font);
}

// A fill is journalled as the pattern it repeats: once the Restore page is a canvas,
// a fill of 80 x 4,000 writes a record of bytes, not the 1.3 MB it changed, and the
// journal still brings back every cell, and the steps to undo.
TEST_F(JournalTest, AFillIsJournalledAsThePatternItRepeats) {
    ASSERT_TRUE(journal_open());
    keys("Alt-s Enter Bksp*2 4000 Enter *");
    const Bytes first_fill = document_image_now();
    const size_t before = journal_bytes_written();
    editor.symbol = '%';
    keys("*");
    EXPECT_LT(journal_bytes_written() - before, 200u);
    editor.symbol = '&';
    keys("Down Space");
    const Bytes want = document_image_now();
    keys("Ctrl-Z Ctrl-Z");
    EXPECT_TRUE(document_image_now() == first_fill);
    keys("Ctrl-Y Ctrl-Y");
    ASSERT_TRUE(recovered_after_a_crash(journal_bytes()));
    EXPECT_TRUE(document_image_now() == want);
    keys("Ctrl-Z Ctrl-Z");
    EXPECT_TRUE(document_image_now() == first_fill);
}

// A canvas comes back through a crash with its size and every cell, its last rows too.
// Its fill grows the Restore page to 54 KB of cells, which the record holds whole.
TEST_F(JournalTest, ACanvasIsRecoveredWithItsSize) {
    ASSERT_TRUE(journal_open());
    keys("Alt-s Bksp*2 90 Enter Bksp*2 300 Enter *");
    editor.cursor_y = 290;
    keys("F2 B Space Right Space");
    const Bytes want = document_image_now();
    const Bytes bytes = journal_bytes();
    ASSERT_TRUE(recovered_after_a_crash(bytes));
    EXPECT_EQ(document_page_size(0).width, 90);
    EXPECT_EQ(document_page_size(0).height, 300);
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_EQ(page_cell(41, 290).ch, 'B');
}

// Which pages differ from their files, as the status line asks after each key: a page
// is unsaved from a change until it is as its file holds it again, by a save, an undo
// or a redo, also on a canvas of many blocks, drawn far from its start, filled, or
// resized. Page 1 stays unsaved where a save would otherwise remove the journal.
TEST_F(JournalTest, APageIsUnsavedUntilItIsAsItsFileHoldsIt) {
    const auto unsaved_pages = [] {
        std::vector<int> pages;
        for (int p = 0; p < page_count; ++p)
            if (journal_page_unsaved(p)) pages.push_back(p);
        return pages;
    };
    struct Case {
        const char* name;
        std::string keys;  // asked after each group, as a frame would
        std::vector<int> unsaved;
    };
    // Saved as XBin, which holds a canvas of any size.
    const std::string canvas = "p 1 Space p 0 | Alt-s Enter Bksp*2 3000 Enter | w";
    const std::string far_down = canvas + " | Ctrl-PgDn*40 Space";
    const std::string filled = canvas + " | *";
    const std::string resized = canvas + " | Alt-s Enter Bksp*4 2999 Enter y";
    const Case cases[] = {
        {"nothing drawn", "", {}},
        {"a cell drawn", "Space", {0}},
        {"drawn and undone", "Space | Ctrl-Z", {}},
        {"drawn and saved", "Space | w", {}},
        {"saved, then drawn again", "Space | w | Right Space", {0}},
        {"saved, then undone", "Space | w | Ctrl-Z", {0}},
        {"saved, undone and redone", "Space | w | Ctrl-Z | Ctrl-Y", {}},
        {"another page", "p 2 Space | p 0", {2}},
        {"one of two saved", "Space | p 3 Space | w", {0}},
        {"one of two saved, then undone", "Space | p 3 Space | w | Ctrl-Z", {0, 3}},
        {"one of two saved, undone and redone", "Space | p 3 Space | w | Ctrl-Z | Ctrl-Y", {0}},
        {"a canvas", "Alt-s Enter Bksp*2 3000 Enter", {0}},
        {"a canvas undone", "Alt-s Enter Bksp*2 3000 Enter | Ctrl-Z", {}},
        {"a canvas saved", canvas, {1}},
        {"a canvas saved and drawn far down", far_down, {0, 1}},
        {"... and undone", far_down + " | Ctrl-Z", {1}},
        {"a canvas saved and filled", filled, {0, 1}},
        {"... and undone", filled + " | Ctrl-Z", {1}},
        {"... redone and undone", filled + " | Ctrl-Z | Ctrl-Y | Ctrl-Z", {1}},
        {"a saved canvas resized", resized, {0, 1}},
        {"... and back", resized + " | Ctrl-Z", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        page_record(0).file_format = format_xbin;
        ASSERT_TRUE(journal_open());
        for (std::string_view rest = c.keys; !rest.empty();) {
            const size_t bar = rest.find(" | ");
            keys(std::string(rest.substr(0, bar)).c_str());
            unsaved_pages();
            rest = bar == std::string_view::npos ? "" : rest.substr(bar + 3);
        }
        EXPECT_EQ(unsaved_pages(), c.unsaved);
        journal_close_and_remove();
        EXPECT_EQ(unsaved_pages(), std::vector<int>{}) << "without a journal";
    }
}

// Whether page `p` (its size, header and cells) is the same in two images.
bool same_page_in(int p, const Bytes& a, const Bytes& b) {
    namespace at = document_image;
    const ImageLayout la = document_image_layout(a.data(), a.size()),
                      lb = document_image_layout(b.data(), b.size());
    const auto same = [](const uint8_t* x, const uint8_t* y, size_t n) { return std::memcmp(x, y, n) == 0; };
    return la.valid && lb.valid && la.page_bytes[p] == lb.page_bytes[p] &&
           same(a.data() + la.pages[p], b.data() + lb.pages[p], la.page_bytes[p]) &&
           same(a.data() + at::page_sizes + 4 * p, b.data() + at::page_sizes + 4 * p, 4) &&
           same(a.data() + at::header_bytes + p * header_size, b.data() + at::header_bytes + p * header_size,
                header_size) &&
           same(a.data() + at::header_lengths + 2 * p, b.data() + at::header_lengths + 2 * p, 2) &&
           same(a.data() + at::security_flags + p, b.data() + at::security_flags + p, 1);
}

// Random keys on a canvas of many blocks and a page of the text mode, saves among
// them: after each, the journal's answer is what a whole comparison with the image
// of each page's last save gives. Page 3 stays unsaved, so the journal never goes.
TEST_F(JournalTest, UnsavedPagesAgreeWithAWholeComparison) {
    page_record(0).file_format = format_xbin;
    page_record(1).file_format = format_xbin;
    ASSERT_TRUE(journal_open());
    std::array<Bytes, page_count> files;
    files.fill(document_image_now());
    keys("p 3 Space p 0 Alt-s Enter Bksp*2 700 Enter");
    std::array<unsigned, page_count> saves{};
    for (int p = 0; p < page_count; ++p) saves[p] = document_save_count(p);
    const char* const moves[] = {"Space",
                                 "Right*7 Space",
                                 "Ctrl-PgDn*3 Space",
                                 "Ctrl-PgUp*2 Space",
                                 "Ctrl-Z",
                                 "Ctrl-Z Ctrl-Z",
                                 "Ctrl-Y",
                                 "w",
                                 "*",
                                 "p 1",
                                 "p 0",
                                 "F6 Right*90 F6",
                                 "Down*40 Space",
                                 "Alt-s Enter Bksp*3 690 Enter y",
                                 "Alt-s Enter Bksp*3 700 Enter"};
    uint32_t random = 7;
    for (int step = 0; step < 300; ++step) {
        random = random * 1103515245u + 12345u;
        const char* move = moves[(random >> 16) % std::size(moves)];
        keys(move);
        const Bytes now = document_image_now();
        for (int p = 0; p < page_count; ++p) {
            if (document_save_count(p) != saves[p]) files[p] = now, saves[p] = document_save_count(p);
            ASSERT_EQ(journal_page_unsaved(p), !same_page_in(p, files[p], now))
                << "page " << p << " after " << step << " keys, the last " << move;
        }
    }
}

// The first change after a save of every page, which starts a journal again, is
// unsaved and comes back through a crash, also when it is an undo of the step saved.
TEST_F(JournalTest, TheFirstChangeAfterASaveIsRecovered) {
    for (const char* change : {"Right Space", "Ctrl-Z", "p 2 Space", "Alt-s Enter Bksp*2 40 Enter"}) {
        SCOPED_TRACE(change);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        ASSERT_TRUE(journal_open());
        keys("Space Down Space w");
        ASSERT_TRUE(journal_path().empty()) << "nothing unsaved: the journal went";
        keys(change);
        const Bytes want = document_image_now();
        const int page = editor.current_page;
        EXPECT_TRUE(journal_page_unsaved(page));
        ASSERT_TRUE(recovered_after_a_crash(journal_bytes()));
        EXPECT_TRUE(document_image_now() == want);
        journal_close_and_remove();
    }
}

// A page saved while another stays unsaved, then taken back by undos to what it was
// before the session, differs from its file again: a crash then still offers it. (The
// other page, back as its file holds it, is offered too: the journal started again at
// the save, when it was unsaved, and cannot tell.)
TEST_F(JournalTest, APageSavedAndThenTakenBackIsStillOffered) {
    ASSERT_TRUE(journal_open());
    keys("Space p 1 Space p 0 w Ctrl-Z Ctrl-Z");
    const Bytes want = document_image_now();
    EXPECT_TRUE(journal_page_unsaved(0));
    EXPECT_FALSE(journal_page_unsaved(1));
    const Bytes bytes = journal_bytes();
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    ASSERT_FALSE(found.pages_changed.empty());
    EXPECT_EQ(found.pages_changed[0], 0);
    ASSERT_TRUE(recovered_after_a_crash(bytes));
    EXPECT_TRUE(document_image_now() == want);
}

// A recovered page is unsaved against the files the journal began with, until an undo
// takes it back to them.
TEST_F(JournalTest, ARecoveredPageIsJudgedAgainstTheJournalsStart) {
    ASSERT_TRUE(journal_open());
    keys("Alt-s Enter Bksp*2 3000 Enter w Ctrl-PgDn*40 Space");
    ASSERT_TRUE(recovered_after_a_crash(journal_bytes()));
    EXPECT_TRUE(journal_page_unsaved(0));
    keys("Ctrl-Z");
    EXPECT_FALSE(journal_page_unsaved(0)) << "the canvas as the journal began";
}

// The kilobytes of the process's memory that its mapping of `path` holds.
long mapped_kilobytes(const std::string& path) {
    std::ifstream smaps("/proc/self/smaps");
    long total = 0;
    bool in_file = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find(path) != std::string::npos)
            in_file = true;
        else if (in_file && line.starts_with("Rss:"))
            total += std::stol(line.substr(4)), in_file = false;
    }
    return total;
}

// The start record and a fill of a tall canvas are written to the file, not stored
// through the mapping, so their pages never become the process's memory; the keys'
// small records still are stores. A file cut short before such a write is noticed,
// and the rebuilt journal brings back every cell.
TEST_F(JournalTest, LargeRecordsGoToTheFileNotTheProcessMemory) {
    ASSERT_TRUE(journal_open());
    keys("Alt-s Enter Bksp*2 4000 Enter *");  // 80 x 4,000, and a fill that grows its Restore page
    ASSERT_TRUE(journal_mapped());
    ASSERT_GT(journal_bytes_written(), size_t{1} << 20);
    EXPECT_LT(mapped_kilobytes(journal_path()), 64) << "of " << journal_bytes_written() / 1024 << " KB";
    keys("F6 Right*40 F6");
    EXPECT_LT(mapped_kilobytes(journal_path()), 64);

    // Cut to nothing, a store meets the cut first; cut within the last page, only the
    // large write can notice it: the fill's Restore page takes the page with one cell
    // drawn on it, 640 KB that repeat no pattern.
    for (const bool within_the_last_page : {false, true}) {
        SCOPED_TRACE(within_the_last_page ? "cut within the last page" : "cut to nothing");
        const size_t cut = within_the_last_page ? journal_bytes_written() + 1 : 0;
        ASSERT_EQ(::truncate(journal_path().c_str(), static_cast<off_t>(cut)), 0);
        console->frames.clear();
        editor.symbol = within_the_last_page ? '%' : '&';
        console->keys("Space *");
        keys("Enter");  // the notice takes it
        EXPECT_TRUE(some_frame_shows(*console, "Another program cut the journal short"));
    }
    keys("Down Space");
    const Bytes want = document_image_now();
    ASSERT_TRUE(recovered_after_a_crash(journal_bytes()));
    EXPECT_TRUE(document_image_now() == want);
    EXPECT_EQ(page_cell(0, 3999).ch, '%');
}

}  // namespace

namespace {

// On the tallest canvas, in each half-block mode: Ctrl-PgDn and Down take the cursor to
// the last plot row and no further, a plot there writes the last cell row, a box
// anchored there draws along it, and the journal of the session brings all of it back
// with the cursor on that row. Plot rows past 32,767 were cut to 16 bits once.
TEST_F(JournalTest, TheTallestCanvasIsDrawnToItsLastRowAndRecovered) {
    for (const uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ASSERT_TRUE(journal_open());
        keys("Alt-s Enter Bksp*2 20000 Enter");
        ASSERT_EQ(document_page_size(0).height, canvas_max_rows);
        editor.half_block_mode = static_cast<uint8_t>(mode);
        keys("Ctrl-PgDn*900 Up Down*3");
        const int last = mode == 1 ? 2 * canvas_max_rows - 1 : canvas_max_rows - 1;
        ASSERT_EQ(editor.plot_rows - 1, last);
        ASSERT_EQ(editor.cursor_y, last);
        const int column = editor.cursor_x;
        const auto cell_column = [mode](int x) { return mode == 2 ? x / 2 : x; };
        keys("Space");
        EXPECT_NE(page_cell(cell_column(column), canvas_max_rows - 1).ch, ' ');
        // The box ends on the last row, which leaves the journal's place there.
        keys("Left*8 Up*3 b B b Down*3 Right*3 b");
        ASSERT_EQ(editor.cursor_y, last);
        for (int x = column - 8; x <= column - 5; ++x)
            EXPECT_NE(page_cell(cell_column(x), canvas_max_rows - 1).ch, ' ') << x;
        const Bytes want = document_image_now();
        const Bytes bytes = journal_bytes();
        ASSERT_TRUE(recovered_after_a_crash(bytes));
        EXPECT_TRUE(document_image_now() == want);
        EXPECT_EQ(editor.half_block_mode, mode);
        EXPECT_EQ(editor.cursor_y, last);
        journal_close_and_remove();
        reset_program_state();
        console = &install_scripted_console();
    }
}

}  // namespace
