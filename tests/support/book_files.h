#pragma once
// Opening books written by the tests: 16-byte big-endian records sorted by key, in a folder of
// the test's own that goes away with it.
#include <cstdint>
#include <string>
#include <vector>

struct test_book_record {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// The book's code for a move named by its squares ("e1h1"), with the promotion piece numbered
// 1 (knight) to 4 (queen) in bits 12-14; computed here, apart from the engine's move code.
uint16_t test_book_move(const char *squares, int promotion = 0);

// A fresh, empty folder; removed with all it holds by test_book_folder_remove.
std::string test_book_folder();
void test_book_folder_remove(const std::string &folder);

// The records as a book's bytes: sorted by key as unsigned numbers (stable, so a run keeps its
// order), learn fields 0.
std::string test_book_bytes(std::vector<test_book_record> records);
// Those bytes, then the trailing ones, as the file at the path; gives the path.
std::string test_book_write(const std::string &path, std::vector<test_book_record> records,
                            const std::string &trailing = "");
