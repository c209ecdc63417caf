// The device-error question: retry or abort a failing file operation.
#pragma once
#include "platform/file_layer.hpp"

DeviceAnswer disk_error_handler(int error_code, bool writing, const char* file_name);
