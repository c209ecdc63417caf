// FileName: a file name as the pages and the dialogs keep it, at most 80 characters.
// A longer text is cut, so a name always fits the fields that show and edit it.
#pragma once
#include <algorithm>
#include <cstring>
#include <string_view>

class FileName {
public:
    static constexpr int max_length = 80;

    FileName() = default;
    // A text becomes a name as it stands, cut after max_length characters.
    FileName(std::string_view text) { assign(text); }
    FileName& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    const char* c_str() const { return text_; }
    bool empty() const { return text_[0] == 0; }
    // Room for max_length characters and the terminator, for the line editor to type into.
    char* data() { return text_; }

    friend bool operator==(const FileName& a, const FileName& b) {
        return std::strcmp(a.text_, b.text_) == 0;
    }

private:
    void assign(std::string_view text) {
        const size_t n = std::min<size_t>(text.size(), max_length);
        std::memmove(text_, text.data(), n);  // the text may be this name's own
        text_[n] = 0;
    }

    char text_[max_length + 1] = "";
};
