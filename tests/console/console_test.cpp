// The console's reads over the scripted console: mouse events by name, and the
// key-only reads that never let a mouse event through.
#include "console/console.hpp"

#include "../support.hpp"

namespace {

// Scripts input with `console->keys` and checks what comes out, both from the name parser and from
// the console's read calls. Names go through `mouse_by_name`, whose result is compared field by
// field, while malformed names must give no event. The second test puts mouse events and keys in
// one queue and drains it with different read calls. Each call there starts where the one before
// stopped, so their order is part of the test.
class ConsoleTest : public MorvexTest {};

TEST_F(ConsoleTest, MouseEventsByName) {
    struct Case {
        const char* name;
        MouseAction action;
        MouseButton button;
        int column, row, half;
        uint8_t modifiers;
    };
    const Case cases[] = {
        {"Click:10,5", MouseAction::press, MouseButton::left, 10, 5, 0, 0},
        {"Drag:79,24", MouseAction::drag, MouseButton::left, 79, 24, 0, 0},
        {"Release:0,0", MouseAction::release, MouseButton::left, 0, 0, 0, 0},
        {"RClick:3,4", MouseAction::press, MouseButton::right, 3, 4, 0, 0},
        {"Click:39,2,1", MouseAction::press, MouseButton::left, 39, 2, 1, 0},
        {"WheelUp", MouseAction::wheel_up, MouseButton::none, 0, 0, 0, 0},
        {"Shift-WheelDown:7,8", MouseAction::wheel_down, MouseButton::none, 7, 8, 0, mouse_modifier::shift},
        {"Ctrl-Alt-Click:1,2", MouseAction::press, MouseButton::left, 1, 2, 0,
         mouse_modifier::ctrl | mouse_modifier::alt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = mouse_by_name(c.name);
        // The parser gives an optional; stopping here keeps the lines below from reading an empty
        // one.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->action, c.action);
        EXPECT_EQ(event->button, c.button);
        EXPECT_EQ(event->column, c.column);
        EXPECT_EQ(event->row, c.row);
        EXPECT_EQ(event->half, c.half);
        EXPECT_EQ(event->modifiers, c.modifiers);
    }
    for (const char* bad : {"Click", "Click:", "Click:1", "Click:1,", "Click:1,x", "Clack:1,2", "Ctrl-A"})
        EXPECT_FALSE(mouse_by_name(bad)) << bad;
    // A name that is no event is typed, as any other token.
    console->keys("Click:1");
    // "Click:1" lacks its row, so it counts as text: seven characters, seven queue entries.
    EXPECT_EQ(console->queue.size(), 7u);
}

TEST_F(ConsoleTest, KeyReadsPassOverMouseEventsAndEventReadsSeeThem) {
    console->keys("Click:1,1 a Drag:2,2 Right RClick:3,3 WheelUp b Release:4,4 Up Click:5,5 c");
    EXPECT_EQ(console_getch(), 'a');
    // An extended key comes back with its scan code in the high byte and 0 in the low one: Right
    // is 77, so 77 * 256 = 19712. Drag:2,2 was dropped on the way to it.
    EXPECT_EQ(console_bios_read(), 77 * 256);
    const InputEvent event = console_read_event();
    ASSERT_EQ(event.kind, InputEvent::Kind::mouse);
    EXPECT_EQ(event.mouse.button, MouseButton::right);
    EXPECT_EQ(console_read_character(), 'b');
    console_wait_any_key();  // takes Up whole
    // Had any part of Up been left in the queue, this read would return a key instead of
    // Click:5,5.
    EXPECT_EQ(console_read_event().kind, InputEvent::Kind::mouse);
    EXPECT_EQ(console_getch(), 'c');
}

}  // namespace
