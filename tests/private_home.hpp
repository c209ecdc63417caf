// The private home every test process runs in (see tests/private_home.cpp).
#pragma once
#include <string>

// The temporary directory HOME points at; XDG_CONFIG_HOME is its .config, and so on.
const std::string& test_home();
