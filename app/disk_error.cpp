// The device-error question. The file layer calls it where a file operation fails
// with a device error; the answer makes the layer repeat the operation or give up,
// in which case the command that asked shows the real error in its error box.
#include "app/disk_error.hpp"

#include "console/console.hpp"
#include "model/state.hpp"
#include "ui/window.hpp"

DeviceAnswer disk_error_handler(int error_code, bool /*writing*/, const char* file_name) {
    open_window(10, 10, 60, 4, ui_colour(UiSlot::error_box), framed_window, nullptr);
    window_printf("Device error %i reading/writing %s: \n", error_code, file_name ? file_name : "");
    console_sound(50);
    console_delay(500);
    console_nosound();
    window_puts("Retry or Abort (R/A) ?");
    // An extended key is dropped whole: Insert's scan code is an 'R', F7's an 'A'.
    int c;
    do c = console_read_character();
    while (c != 'R' && c != 'r' && c != 'A' && c != 'a');
    close_window();
    return (c == 'R' || c == 'r') ? DeviceAnswer::retry : DeviceAnswer::abort;
}
