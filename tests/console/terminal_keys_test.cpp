// The terminal decoder without a terminal: bytes and the time that passes in, PC keys
// and mouse events out, over a description written here.
#include "console/terminal_keys.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test builds a TerminalDecoder from the sequences that terminal_key_sequences derives from a
// capability lookup, feeds it raw bytes and compares the events it hands back. No clock is read:
// waiting is the number given to idle, so the limits can be tried one millisecond short and then
// exactly. Most tests are tables of cases with a fresh decoder for each, which keeps a half-read
// sequence from reaching the next case. Where one decoder serves several steps, the order matters,
// because every step relies on the one before having left nothing held. The helpers drain the
// events, reduce them to keys and compare them.
constexpr PcKey ext(int scan, uint8_t modifiers = 0) {
    return PcKey{0, static_cast<uint8_t>(scan), modifiers};
}
// A character key has scan 0, the reverse of ext, where ch is 0 and the scan code tells the key.
// Modifiers are a separate byte, so Alt-x keeps ch 'x'.
constexpr PcKey chr(int ch, uint8_t modifiers = 0) { return PcKey{static_cast<uint8_t>(ch), 0, modifiers}; }
// The flags combine with |, as in C | S for Ctrl-Shift. MouseReports declares its own A for
// MouseAction, which hides this one inside that test.
constexpr uint8_t S = key_modifier::shift, A = key_modifier::alt, C = key_modifier::ctrl;

// Part of xterm's description: application cursor keys, keypad corners, shifted F1.
const char* xterm_like(const char* name) {
    // kmous is the prefix that mouse reports begin with. It stands among the keys here so that the
    // mouse tests also show that a described prefix does not swallow the report behind it.
    static const std::pair<const char*, const char*> caps[] = {
        {"kcuu1", "\033OA"}, {"kcud1", "\033OB"}, {"khome", "\033OH"}, {"ka1", "\033Ow"},
        {"kc3", "\033Os"},   {"kent", "\033OM"},  {"kf1", "\033OP"},   {"kf13", "\033[1;2P"},
        {"kbs", "\177"},     {"kmous", "\033[<"},
    };
    // The names are compared as text, since the caller's pointer need not be the literal stored
    // here. A null result means that the description lacks the capability.
    for (const auto& [cap, value] : caps)
        if (std::strcmp(cap, name) == 0) return value;
    return nullptr;
}
// A VT100 names keypad 4-8 and the comma F5-F10.
const char* vt100_like(const char* name) {
    // These entries clash with the keypad on purpose: \033Ot is both kf5 and keypad 4. The VT100
    // test expects the digit, and still expects F6 from \033[17~ although kf6 names another
    // sequence.
    static const std::pair<const char*, const char*> caps[] = {
        {"kf1", "\033OP"}, {"kf5", "\033Ot"}, {"kf6", "\033Ou"},  {"kf7", "\033Ov"},
        {"kf8", "\033Ol"}, {"kf9", "\033Ow"}, {"kf10", "\033Ox"},
    };
    for (const auto& [cap, value] : caps)
        if (std::strcmp(cap, name) == 0) return value;
    return nullptr;
}
// Lacks every capability, so whatever decodes with it comes from sequences known without a
// description.
const char* no_description(const char*) { return nullptr; }

// Everything `bytes` decodes to, once the escape delay has passed.
std::vector<InputEvent> decode_all(TerminalDecoder& decoder, std::string_view bytes) {
    // The order counts: idle must come before the draining, or a lone Escape at the end of the
    // bytes would still be held and missing from the result. Draining to the end lets a second
    // call on the same decoder return just its own events.
    decoder.feed(bytes);
    decoder.idle(TerminalDecoder::escape_delay_ms);
    std::vector<InputEvent> events;
    while (auto event = decoder.next()) events.push_back(*event);
    return events;
}

std::vector<PcKey> keys_of(const std::vector<InputEvent>& events) {
    std::vector<PcKey> keys;
    for (const auto& e : events) {
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // An event of another kind marks the test as failed, and its key field is still collected.
        EXPECT_EQ(e.kind, InputEvent::Kind::key);
        keys.push_back(e.key);
    }
    return keys;
}

bool same(const std::vector<PcKey>& a, const std::vector<PcKey>& b) {
    // The size check comes first so that b[i] below stays in range. Order matters: the same keys
    // in another sequence are not the same.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ch != b[i].ch || a[i].scan != b[i].scan || a[i].modifiers != b[i].modifiers) return false;
    return true;
}

// Prints numbers, not characters, so control codes stay readable in a failure message: chr('a')
// appears as (97,0,0).
std::string shown(const std::vector<PcKey>& keys) {
    std::string text;
    for (const auto& k : keys)
        text += "(" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "," +
                std::to_string(k.modifiers) + ")";
    return text;
}

TEST(TerminalKeys, BytesBecomePcKeys) {
    struct Case {
        const char* name;
        // A std::string, not a char pointer, because the Ctrl-@ case is a single zero byte.
        // Converted from a pointer, it would end at that byte and be empty.
        std::string bytes;
        std::vector<PcKey> keys;
    };
    // Some expectations show which rule wins. \033Ow is ka1 in the description yet gives the digit
    // 7, and a zero byte becomes extended scan code 3. The euro sign has no CP437 code and
    // vanishes together with the stray byte \x80 after it, leaving z. A line feed stays 10 here,
    // as the option that makes it Enter is not set.
    const Case cases[] = {
        {"letters", "ab~", {chr('a'), chr('b'), chr('~')}},
        {"Enter, Tab, Ctrl-A, line feed", "\r\t\001\n", {chr(13), chr(9), chr(1), chr(10)}},
        {"DEL is Backspace", "\177\b", {chr(8), chr(8)}},
        {"Ctrl-@", std::string(1, '\0'), {ext(3)}},
        {"UTF-8 to CP437", "\xc3\xa9\xe2\x96\x91\xc2\xa0", {chr(130), chr(0xB0), chr(0xFF)}},
        {"no CP437 code, a stray byte", "\xe2\x82\xac\x80z", {chr('z')}},
        {"described cursor key", "\033OA\033OB", {ext(72), ext(80)}},
        {"normal cursor mode", "\033[A\033[D", {ext(72), ext(75)}},
        {"tmux Home, Linux F1, F12", "\033[1~\033[[A\033[24~", {ext(71), ext(59), ext(134)}},
        {"Shift-F1 as F13", "\033[1;2P", {ext(84, S)}},
        {"Shift-Tab", "\033[Z", {ext(15, S)}},
        {"keypad digits over the corners",
         "\033Ow\033Os\033Op\033Oy",
         {chr('7'), chr('3'), chr('0'), chr('9')}},
        {"keypad signs",
         "\033On\033Ok\033Om\033Oj\033Oo",
         {chr('.'), chr('+'), chr('-'), chr('*'), chr('/')}},
        {"keypad Enter", "\033OM", {chr(13)}},
        {"a focus report and a key the editor has not, dropped whole",
         "\033[Ix\033Ozy",
         {chr('x'), chr('y')}},
        {"Alt-x", "\033x", {chr('x', A)}},
        {"Escape twice", "\033\033", {chr(27), chr(27)}},
    };
    for (const auto& c : cases) {
        TerminalDecoder decoder(terminal_key_sequences(xterm_like));
        const auto keys = keys_of(decode_all(decoder, c.bytes));
        // A failed EXPECT does not end the loop, so one run reports every case that differs, with
        // its name and the keys that came out.
        EXPECT_TRUE(same(keys, c.keys)) << c.name << ": " << shown(keys);
    }
}

// rxvt's own forms of the shifted keys, which only its description names.
const char* rxvt_like(const char* name) {
    // kf13 and kf24 stand for Shift-F1 and Shift-F12, so the test expects 84 and 136 with the
    // shift flag, not keys of their own.
    static const std::pair<const char*, const char*> caps[] = {
        {"kLFT", "\033[d"},  {"kRIT", "\033[c"},  {"kri", "\033[a"},    {"kind", "\033[b"},
        {"kHOM", "\033[7$"}, {"kEND", "\033[8$"}, {"kf13", "\033[25~"}, {"kf24", "\033[24$"},
    };
    for (const auto& [cap, value] : caps)
        if (std::strcmp(cap, name) == 0) return value;
    return nullptr;
}

// Shift, Alt and Ctrl in every form terminals send them. F-keys take the PC's codes
// of their shifted forms (Shift-F1 84, Ctrl-F1 94, Alt-F1 104); the other keys keep
// the plain key's code.
TEST(TerminalKeys, ModifiedKeys) {
    struct Case {
        const char* name;
        // The lookup is part of the case, so the same sequence can be tried with and without a
        // description: \033[1;2P must give Shift-F1 either way.
        CapabilityLookup description;
        std::string bytes;
        std::vector<PcKey> keys;
    };
    // The modifier parameter is one more than a sum of 1 for Shift, 2 for Alt, 4 for Ctrl and 8
    // for Meta: 6 gives 5, Ctrl and Shift, and 17 is beyond the range and drops the key. F-key
    // codes run on from F1, so Shift-F5 is 84 + 4 = 88, but F11 and F12 stand apart: Shift-F11 is
    // 135 and Ctrl-F12 is 138. An octal escape ends after three digits, so \0331 is Escape
    // followed by the character 1.
    const Case cases[] = {
        {"CSI 1;m cursor keys",
         no_description,
         "\033[1;2A\033[1;5D\033[1;3C\033[1;6H\033[1;2F",
         {ext(72, S), ext(75, C), ext(77, A), ext(71, C | S), ext(79, S)}},
        {"CSI 1;m F1-F4",
         no_description,
         "\033[1;2P\033[1;5Q\033[1;3S",
         {ext(84, S), ext(95, C), ext(107, A)}},
        {"CSI n;m ~",
         no_description,
         "\033[15;2~\033[24;5~\033[21;3~\033[3;2~\033[23;2~",
         {ext(88, S), ext(138, C), ext(113, A), ext(83, S), ext(135, S)}},
        {"Meta is Alt", no_description, "\033[5;9~", {ext(73, A)}},
        {"no modifier", no_description, "\033[1;1A\033[6;1~", {ext(72), ext(81)}},
        {"SS3 with modifiers",
         no_description,
         "\033O2P\033O1;5Q\033O5A",
         {ext(84, S), ext(95, C), ext(72, C)}},
        {"Alt with printable keys",
         no_description,
         "\0331\033,\033.\033A\033 ",
         {chr('1', A), chr(',', A), chr('.', A), chr('A', A), chr(' ', A)}},
        {"no such key, dropped whole",
         no_description,
         "\033[1;17A\033[9;2~\033[2;2A\033[1;2Z\033O2zk",
         {chr('k')}},
        {"xterm's description wins", xterm_like, "\033[1;2P\033[1;2Q", {ext(84, S), ext(85, S)}},
        {"rxvt's shifted keys",
         rxvt_like,
         "\033[d\033[c\033[a\033[b\033[7$\033[8$\033[25~\033[24$",
         {ext(75, S), ext(77, S), ext(72, S), ext(80, S), ext(71, S), ext(79, S), ext(84, S), ext(136, S)}},
    };
    for (const auto& c : cases) {
        TerminalDecoder decoder(terminal_key_sequences(c.description));
        const auto keys = keys_of(decode_all(decoder, c.bytes));
        EXPECT_TRUE(same(keys, c.keys)) << c.name << ": " << shown(keys);
    }
}

// Bracketed paste: the bytes between the markers come out as one event, however the
// reads cut them, and never as keys.
TEST(TerminalKeys, BracketedPasteIsOneEvent) {
    struct Case {
        const char* name;
        // Each string is one feed call, so the places where the strings end are the cuts being
        // tried.
        std::vector<std::string> reads;
        std::string pasted;
    };
    // In the third case \033[2 begins like the end marker but x breaks the match, so those bytes
    // must return to the text. The \033[20 at the end of the first read is broken by the next
    // Escape, which itself starts the real marker.
    const Case cases[] = {
        {"keys and sequences inside", {"a\033[200~x\033[Ay\r\033x\033[201~b"}, "x\033[Ay\r\033x"},
        {"markers cut between reads", {"a\033[2", "00~xy\033[2", "01", "~b"}, "xy"},
        {"what only begins the end marker", {"a\033[200~\033[2x\033[20", "\033[201~b"}, "\033[2x\033[20"},
        {"empty", {"a\033[200~\033[201~b"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalDecoder decoder(terminal_key_sequences(xterm_like));
        std::vector<InputEvent> events;
        // Events are drained after each read and idle is not called, so a paste handed out too
        // early, or in pieces, would raise the count above three.
        for (const auto& bytes : c.reads) {
            decoder.feed(bytes);
            while (auto event = decoder.next()) events.push_back(*event);
        }
        EXPECT_FALSE(decoder.holding());
        // ASSERT, because the lines below index three events and must not run with fewer.
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].key.ch, 'a');
        ASSERT_EQ(events[1].kind, InputEvent::Kind::paste);
        EXPECT_EQ(events[1].pasted, c.pasted);
        EXPECT_EQ(events[2].key.ch, 'b');
    }
}

TEST(TerminalKeys, APasteIsBoundedAndEndsWithoutItsEndMarker) {
    TerminalDecoder decoder(terminal_key_sequences(xterm_like));
    // The 100 characters beyond the limit must be discarded, not turned into keys: the event after
    // the paste has to be k.
    decoder.feed("\033[200~" + std::string(TerminalDecoder::longest_paste + 100, 'x') + "\033[201~k");
    auto event = decoder.next();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->pasted, std::string(TerminalDecoder::longest_paste, 'x'));
    EXPECT_EQ(decoder.next()->key.ch, 'k');

    // A terminal that loses the end marker gets its keyboard back after a quiet spell.
    decoder.feed("\033[200~abc\033[20");
    // Quiet time adds up over calls: one millisecond short leaves the paste open, and the single
    // one after it reaches the limit.
    decoder.idle(TerminalDecoder::paste_quiet_ms - 1);
    EXPECT_FALSE(decoder.next());
    EXPECT_TRUE(decoder.holding());
    decoder.idle(1);
    ASSERT_TRUE((event = decoder.next()));
    // The unfinished end marker counts as pasted text once time runs out, so no byte received is
    // lost.
    EXPECT_EQ(event->pasted, "abc\033[20");
    EXPECT_TRUE(same(keys_of(decode_all(decoder, "d")), {chr('d')}));
}

TEST(TerminalKeys, VT100KeypadAndLinuxKeypadEnter) {
    TerminalDecoder vt100(terminal_key_sequences(vt100_like));
    EXPECT_TRUE(same(keys_of(decode_all(vt100, "\033Ot\033Ox\033Ol\033OP\033[17~")),
                     {chr('4'), chr('8'), chr(','), ext(59), ext(64)}));
    // With this option a line feed gives 13 just as a carriage return does. Without it,
    // BytesBecomePcKeys expects 10.
    TerminalDecoder linux_console(terminal_key_sequences(no_description), {.line_feed_is_enter = true});
    EXPECT_TRUE(same(keys_of(decode_all(linux_console, "\n\r")), {chr(13), chr(13)}));
}

TEST(TerminalKeys, EveryExtendedKeyOfTheEditorIsKnownWithoutADescription) {
    // The codes read_key turns them into: 256 + scan code.
    const std::pair<const char*, int> editor_keys[] = {
        {"\033OP", 315},   {"\033OQ", 316},   {"\033OR", 317}, {"\033OS", 318}, {"\033[15~", 319},
        {"\033[17~", 320}, {"\033[18~", 321}, {"\033[H", 327}, {"\033[A", 328}, {"\033[5~", 329},
        {"\033[D", 331},   {"\033[C", 333},   {"\033[F", 335}, {"\033[B", 336}, {"\033[6~", 337},
        {"\033[2~", 338},  {"\033[3~", 339},
    };
    // One decoder serves all the keys, which works because decode_all leaves nothing held between
    // them.
    TerminalDecoder decoder(terminal_key_sequences(no_description));
    for (const auto& [bytes, code] : editor_keys) {
        const auto keys = keys_of(decode_all(decoder, bytes));
        // Ends the test before keys[0] is read from an empty list. PrintToString escapes the
        // Escape byte, so the message shows the sequence instead of sending it to the terminal.
        ASSERT_EQ(keys.size(), 1u) << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(keys[0].ch, 0);
        // For example \033[A gives scan code 72, and 256 + 72 is 328. The zero ch checked above is
        // what marks the key as extended.
        EXPECT_EQ(256 + keys[0].scan, code);
    }
}

TEST(TerminalKeys, EscapeWaitsForTheEscapeDelay) {
    TerminalDecoder decoder(terminal_key_sequences(xterm_like));
    decoder.feed("\033");
    // One millisecond short of the delay must not release the Escape; idle(1) then brings the
    // total to exactly the delay, which must.
    decoder.idle(TerminalDecoder::escape_delay_ms - 1);
    EXPECT_FALSE(decoder.next());
    EXPECT_TRUE(decoder.holding());
    decoder.idle(1);
    auto event = decoder.next();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->key.ch, 27);
    EXPECT_FALSE(decoder.holding());

    // A sequence split between reads is one key, however the pieces come; the delay
    // counts from the last piece.
    decoder.feed("\033");
    // These pauses have to stay shorter than escape_delay_ms, or the Escape would come out as a
    // key before its sequence is complete.
    decoder.idle(20);
    decoder.feed("[");
    decoder.idle(20);
    EXPECT_FALSE(decoder.next());
    decoder.feed("A");
    event = decoder.next();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->key.scan, 72);

    // ESC O alone is Escape and O; a UTF-8 character waits for its last byte.
    EXPECT_TRUE(same(keys_of(decode_all(decoder, "\033O")), {chr(27), chr('O')}));
    decoder.feed("\xc3");
    EXPECT_FALSE(decoder.next());
    decoder.feed("\xa9");
    ASSERT_TRUE((event = decoder.next()));
    EXPECT_EQ(event->key.ch, 130);

    // A mouse report cut off by the delay is dropped, so that its digits are no keys.
    EXPECT_TRUE(decode_all(decoder, "\033[<0;12").empty());
    // Endless parameters are not held for ever.
    decoder.feed("\033[" + std::string(100, '1'));
    // No idle call comes before this check, so it is the length of the sequence, not time, that
    // makes the decoder let go. The a decoded next must arrive alone: neither the digits nor a
    // lost final byte may show up as keys.
    EXPECT_FALSE(decoder.holding());
    EXPECT_TRUE(same(keys_of(decode_all(decoder, "a")), {chr('a')}));
}

TEST(TerminalKeys, APasteIsDecodedWhole) {
    TerminalDecoder decoder(terminal_key_sequences(xterm_like));
    std::string paste;
    // Every tenth item is a cursor sequence, so 900 letters and 100 sequences make 1200 bytes but
    // 1000 events. A sequence broken into its bytes would raise the count.
    for (int i = 0; i < 1000; ++i) paste += i % 10 == 9 ? "\033[C" : "x";
    decoder.feed(paste);
    EXPECT_FALSE(decoder.holding());
    int count = 0;
    while (decoder.next()) ++count;
    EXPECT_EQ(count, 1000);
}

TEST(TerminalKeys, MouseReports) {
    struct Case {
        const char* name;
        // Two report forms occur. After \033[< come decimal numbers, with M for press and m for
        // release. After \033[M come three raw bytes, each 32 too high: '+' is 43, so 43 - 32 =
        // 11, which is column 10 counted from 0. A release in this form does not say which button,
        // hence B::none.
        std::string bytes;
        // False when the report must be dropped whole. The fields after it are then fillers and
        // are not compared.
        bool event;
        MouseAction action;
        MouseButton button;
        int column, row;
        uint8_t modifiers;
    };
    using A = MouseAction;
    using B = MouseButton;
    // The first number is a sum: the low bits give the button, 4 is Shift, 8 Alt, 16 Ctrl, 32
    // motion and 64 the wheel. So 34 is 32 + 2, a right drag, and 24 is 8 + 16, a left press with
    // Alt and Ctrl. Sideways wheel 67 is expected as wheel down with Shift. Positions count from 1
    // in the report and from 0 in the event, so 11;6 becomes 10, 5 and column 0 is invalid.
    const Case cases[] = {
        {"left press", "\033[<0;11;6M", true, A::press, B::left, 10, 5, 0},
        {"left drag", "\033[<32;12;6M", true, A::drag, B::left, 11, 5, 0},
        {"left release", "\033[<0;12;6m", true, A::release, B::left, 11, 5, 0},
        {"middle press", "\033[<1;1;1M", true, A::press, B::middle, 0, 0, 0},
        {"right press far out", "\033[<2;300;100M", true, A::press, B::right, 299, 99, 0},
        {"right drag", "\033[<34;2;2M", true, A::drag, B::right, 1, 1, 0},
        {"wheel up", "\033[<64;5;5M", true, A::wheel_up, B::none, 4, 4, 0},
        {"wheel down", "\033[<65;5;5M", true, A::wheel_down, B::none, 4, 4, 0},
        {"Shift wheel", "\033[<68;5;5M", true, A::wheel_up, B::none, 4, 4, mouse_modifier::shift},
        {"wheel sideways", "\033[<67;5;5M", true, A::wheel_down, B::none, 4, 4, mouse_modifier::shift},
        {"Ctrl Alt press", "\033[<24;5;5M", true, A::press, B::left, 4, 4,
         mouse_modifier::ctrl | mouse_modifier::alt},
        {"X10 press", "\033[M +&", true, A::press, B::left, 10, 5, 0},
        {"X10 release", "\033[M#+&", true, A::release, B::none, 10, 5, 0},
        {"X10 drag", "\033[M@,&", true, A::drag, B::left, 11, 5, 0},
        {"move without a button", "\033[<35;3;3M", false, A::press, B::none, 0, 0, 0},
        {"column 0", "\033[<0;0;5M", false, A::press, B::none, 0, 0, 0},
        {"two numbers", "\033[<0;5M", false, A::press, B::none, 0, 0, 0},
        {"four numbers", "\033[<0;5;5;5M", false, A::press, B::none, 0, 0, 0},
        {"wrong final", "\033[<0;5;5~", false, A::press, B::none, 0, 0, 0},
        {"extra button", "\033[<128;5;5M", false, A::press, B::none, 0, 0, 0},
        {"huge number", "\033[<0;99999999999;5M", false, A::press, B::none, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalDecoder decoder(terminal_key_sequences(xterm_like));
        // Nothing of a report may leak out as keys, whatever its shape.
        const auto events = decode_all(decoder, c.bytes + "k");
        // The k added to the bytes accounts for one event. It also proves that the decoder found
        // the end of the report, even of a malformed one.
        ASSERT_EQ(events.size(), c.event ? 2u : 1u);
        EXPECT_EQ(events.back().key.ch, 'k');
        if (!c.event) continue;
        const InputEvent& e = events[0];
        ASSERT_EQ(e.kind, InputEvent::Kind::mouse);
        EXPECT_EQ(e.mouse.action, c.action);
        EXPECT_EQ(e.mouse.button, c.button);
        EXPECT_EQ(e.mouse.column, c.column);
        EXPECT_EQ(e.mouse.row, c.row);
        EXPECT_EQ(e.mouse.modifiers, c.modifiers);
    }
}

// Pixel reports (SGR-Pixels) are trusted only after the terminal's answer that mode
// 1016 is set, and then become cells of the given size with the halves hit.
TEST(TerminalKeys, PixelMouseReports) {
    // The digit after the semicolon is the state of the mode. 1 and 3 switch the decoder to
    // pixels; 2 and 0 leave it with cells, and a later 2 undoes an earlier 1.
    constexpr std::string_view set = "\033[?1016;1$y", reset = "\033[?1016;2$y", unknown = "\033[?1016;0$y";
    struct Case {
        const char* name;
        std::string bytes;
        int column, row, across, down;  // across -1: a report of cells, no halves
    };
    // Pixels count from 1 and a cell is 8 by 16 here. For 82;90, 81 / 8 is column 10 with 1 left
    // over, the left half, and 89 / 16 is row 5 with 9 left over, the lower half. Pixel 4;8 is the
    // last of the upper left quarter, as 3 is below 4 and 7 is below 8.
    const Case cases[] = {
        {"before any answer, cells", "\033[<0;11;6M", 10, 5, -1, -1},
        {"set: first pixel", std::string(set) + "\033[<0;1;1M", 0, 0, 0, 0},
        {"set: right and lower half", std::string(set) + "\033[<0;6;10M", 0, 0, 1, 1},
        {"set: last pixel of the left half", std::string(set) + "\033[<0;4;8M", 0, 0, 0, 0},
        {"set: cell 10, 5", std::string(set) + "\033[<32;82;90M", 10, 5, 0, 1},
        {"set for good", "\033[?1016;3$y\033[<0;82;90M", 10, 5, 0, 1},
        {"reset", std::string(reset) + "\033[<0;11;6M", 10, 5, -1, -1},
        {"unknown to the terminal", std::string(unknown) + "\033[<0;11;6M", 10, 5, -1, -1},
        {"set, then reset", std::string(set) + std::string(reset) + "\033[<0;11;6M", 10, 5, -1, -1},
        {"another mode's answer", "\033[?1006;1$y\033[<0;11;6M", 10, 5, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalDecoder decoder(terminal_key_sequences(xterm_like));
        decoder.set_cell_pixels(8, 16);
        // The answer itself gives no event and no keys.
        const auto events = decode_all(decoder, c.bytes + "k");
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events.back().key.ch, 'k');
        ASSERT_EQ(events[0].kind, InputEvent::Kind::mouse);
        EXPECT_EQ(events[0].mouse.column, c.column);
        EXPECT_EQ(events[0].mouse.row, c.row);
        EXPECT_EQ(events[0].mouse.half_across, c.across);
        EXPECT_EQ(events[0].mouse.half_down, c.down);
    }
    // With no cell size a pixel report cannot be placed, and is dropped.
    TerminalDecoder decoder(terminal_key_sequences(xterm_like));
    // The answer switches this decoder to pixels, but set_cell_pixels was not called, so just the
    // k remains.
    const auto events = decode_all(decoder, std::string(set) + "\033[<0;82;90Mk");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key.ch, 'k');
}

TEST(TerminalKeys, TerminalCellsToScreenCells) {
    struct Case {
        int column, row, columns;
        bool on_screen;
        int cell_column, half;
    };
    // With 80 columns a terminal cell is a screen cell and half is 0. With 40, two terminal
    // columns share one screen cell: 79 / 2 is 39 with 1 left over, the right half. Row 24 is the
    // last one accepted, and a negative column is off the screen.
    const Case cases[] = {
        {0, 0, 80, true, 0, 0},    {79, 24, 80, true, 79, 0}, {80, 3, 80, false, 0, 0},
        {3, 25, 80, false, 0, 0},  {-1, 3, 80, false, 0, 0},  {10, 3, 40, true, 5, 0},
        {79, 24, 40, true, 39, 1}, {80, 0, 40, false, 0, 0},
    };
    for (const auto& c : cases) {
        MouseEvent event;
        event.column = static_cast<int16_t>(c.column);
        event.row = static_cast<int16_t>(c.row);
        const auto cell = terminal_screen_cell(event, c.columns);
        ASSERT_EQ(cell.has_value(), c.on_screen) << c.column << "," << c.row << " at " << c.columns;
        // Cases off the screen end here, since an empty result has no cell to compare.
        if (!cell) continue;
        EXPECT_EQ(cell->column, c.cell_column);
        EXPECT_EQ(cell->row, c.row);
        EXPECT_EQ(cell->half, c.half);
    }
}

}  // namespace
