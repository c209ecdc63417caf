// STUB: to be replaced by its implementation.
#include "core/disk_error.hpp"

DeviceAnswer disk_error_handler(int, bool, const char*) { return DeviceAnswer::abort; }
