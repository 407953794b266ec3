/*
 * Builds small opening books for tests: moves are packed into 16-bit codes, records are serialised
 * in memory, and the bytes are written to a path, usually inside a temporary folder. Setup errors
 * are recorded as test failures and the helpers still return.
 */
#include "support/book_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <utility>

// Squares count from a1 = 0 to h8 = 63, the origin in bits 6-11 and the target in bits 0-5. "e1h1"
// gives 4 * 64 + 7 = 263; "e7e8" with promotion 4 gives 16384 + 3328 + 60 = 19772.
uint16_t test_book_move(const char *squares, int promotion) {
    auto index = [](const char *square) { return (square[1] - '1') * 8 + (square[0] - 'a'); };
    return static_cast<uint16_t>((promotion << 12) | (index(squares) << 6) | index(squares + 2));
}

std::string test_book_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quon-book-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the pattern itself becomes the folder's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << pattern;
        return std::string();
    }
    return pattern;
}

void test_book_folder_remove(const std::string &folder) {
    // The error_code overload keeps a failed removal from throwing during a test's clean-up.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string test_book_bytes(std::vector<test_book_record> records) {
    std::stable_sort(
        records.begin(), records.end(),
        [](const test_book_record &a, const test_book_record &b) { return a.key < b.key; });
    std::string bytes;
    // Highest byte first: 0x0102 with width 2 appends 01, then 02.
    auto put = [&bytes](uint64_t value, int width) {
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
            bytes += static_cast<char>((value >> shift) & 0xFF);
        }
    };
    for (const test_book_record &r : records) {
        put(r.key, 8);
        put(r.move, 2);
        put(r.weight, 2);
        put(0, 4); // the learn field
    }
    return bytes;
}

std::string test_book_write(const std::string &path, std::vector<test_book_record> records,
                            const std::string &trailing) {
    const std::string bytes = test_book_bytes(std::move(records)) + trailing;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    // EXPECT rather than ASSERT, so the file is closed even after a short write.
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
    return path;
}
