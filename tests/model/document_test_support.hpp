// Tests of the whole document (its history and its journal): the document's image as
// it is now, and a fixture that plots '#' and runs keys through the main loop.
#pragma once
#include <cstdint>
#include <vector>

#include "../files/file_test_support.hpp"
#include "model/document.hpp"

inline std::vector<uint8_t> document_image_now() {
    std::vector<uint8_t> image;
    document_capture(image);
    return image;
}

class DocumentTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        editor.symbol = '#';
    }
    // Runs keys through the main loop.
    void keys(const char* k) {
        console->keys(k);
        run_editor();
    }
};
