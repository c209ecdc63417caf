// Any bytes as what the terminal sends, cut into reads with pauses between them: the
// decoder gives only whole keys, mouse events with sensible cells and pastes of at
// most the bound, holds nothing once the escape delay (and a paste's quiet spell) has
// passed, and decodes the same bytes the same way however they are cut.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_keys.hpp"

namespace {

// Part of xterm's description, so that described keys are decoded too.
const char* capability(const char* name) {
    if (std::strcmp(name, "kcuu1") == 0) return "\033OA";
    if (std::strcmp(name, "kf13") == 0) return "\033[1;2P";
    if (std::strcmp(name, "ka1") == 0) return "\033Ow";
    if (std::strcmp(name, "kLFT") == 0) return "\033[1;2D";
    return nullptr;
}

// The cell in pixels, for the reports of a terminal that answers that it reports pixels.
constexpr int cell_width = 9, cell_height = 16;

void check(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::resize) std::abort();
    if (event.kind == InputEvent::Kind::key && event.key.ch != 0 && event.key.scan != 0) std::abort();
    if (event.kind == InputEvent::Kind::key && (event.key.modifiers & ~7) != 0) std::abort();
    if (event.kind != InputEvent::Kind::paste && !event.pasted.empty()) std::abort();
    if (event.pasted.size() > TerminalDecoder::longest_paste) std::abort();
    if (event.kind == InputEvent::Kind::mouse && (event.mouse.column < 0 || event.mouse.row < 0))
        std::abort();
    if (event.mouse.half_across < -1 || event.mouse.half_across > 1 || event.mouse.half_down < -1 ||
        event.mouse.half_down > 1)
        std::abort();
}

// Lets the escape delay pass, and then a paste's quiet spell if a paste goes on.
void settle(TerminalDecoder& decoder) {
    decoder.idle(TerminalDecoder::escape_delay_ms);
    if (decoder.holding()) decoder.idle(TerminalDecoder::paste_quiet_ms);
}

// The events of `input` fed in one read, then settled.
std::vector<InputEvent> whole(const std::vector<KeySequence>& table, std::string_view input) {
    TerminalDecoder decoder(table);
    decoder.set_cell_pixels(cell_width, cell_height);
    decoder.feed(input);
    settle(decoder);
    std::vector<InputEvent> events;
    while (auto e = decoder.next()) events.push_back(*e);
    return events;
}

bool same(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.key.ch == b.key.ch && a.key.scan == b.key.scan &&
           a.key.modifiers == b.key.modifiers && a.pasted == b.pasted && a.mouse.action == b.mouse.action &&
           a.mouse.button == b.mouse.button && a.mouse.column == b.mouse.column &&
           a.mouse.row == b.mouse.row && a.mouse.modifiers == b.mouse.modifiers &&
           a.mouse.half_across == b.mouse.half_across && a.mouse.half_down == b.mouse.half_down;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<KeySequence> table = terminal_key_sequences(capability);
    // The first byte cuts the rest into reads of 1 to 8 bytes, with no pause between.
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 8;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    TerminalDecoder decoder(table);
    decoder.set_cell_pixels(cell_width, cell_height);
    std::vector<InputEvent> events;
    for (size_t at = 0; at < input.size(); at += piece) {
        decoder.feed(input.substr(at, piece));
        while (auto e = decoder.next()) events.push_back(*e);
    }
    settle(decoder);
    while (auto e = decoder.next()) events.push_back(*e);
    if (decoder.holding()) std::abort();
    for (const auto& e : events) check(e);
    // Cutting into reads changes nothing, as long as no sequence grows past what is held.
    const std::vector<InputEvent> at_once = whole(table, input);
    if (input.size() < 32 && at_once.size() != events.size()) std::abort();
    for (size_t i = 0; input.size() < 32 && i < events.size(); ++i)
        if (!same(events[i], at_once[i])) std::abort();
    return 0;
}
