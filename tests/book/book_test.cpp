// The opening book probed in-process, with books the tests write for positions whose keys the
// engine computes.
#include "book/book.h"

#include "board/evasion.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "platform/console.h"
#include "platform/options.h"
#include "support/book_files.h"
#include "support/position_setup.h"
#include "uci/init.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr uint64_t KEY_MAX = ~uint64_t{0};
constexpr uint64_t TOP_BIT = uint64_t{1} << 63;

class BookTest : public testing::Test {
  protected:
    void SetUp() override {
        option_load_defaults();
        test_board_tables_ready();
        book_close();
        folder = test_book_folder();
    }
    void TearDown() override {
        book_close();
        test_book_folder_remove(folder);
    }
    std::string path(const char *name) const {
        return folder + "/" + name;
    }
    // Writes the book and opens it.
    void open_book(const std::vector<test_book_record> &records, const std::string &trailing = "") {
        book_open(test_book_write(path("book.bin"), records, trailing).c_str());
        ASSERT_NE(book_stream, nullptr);
    }
    std::string folder;
};

board *position_of(const char *fen) {
    static board b;
    test_board_from_fen(&b, fen);
    return &b;
}

uint64_t key_of(const char *fen) {
    return position_of(fen)->position_key;
}

// The book move's text, "none" for no move.
std::string pick_text(const char *fen) {
    const move_code m = book_pick_move(position_of(fen));
    return m == MOVE_NONE ? "none" : test_move_text(m);
}

// How many times each answer came in so many probes.
std::map<std::string, int> pick_counts(const char *fen, int probes) {
    std::map<std::string, int> counts;
    for (int i = 0; i < probes; i++) {
        counts[pick_text(fen)]++;
    }
    return counts;
}

TEST_F(BookTest, FindsTheKeyWhereverItStandsAndNothingBesideIt) {
    const uint64_t k = key_of(START_FEN);
    const char *after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    const uint64_t h = key_of(after_e4);
    ASSERT_LT(k, TOP_BIT);
    ASSERT_GE(h, TOP_BIT); // compared as a signed number it would sort first
    struct layout {
        const char *what;
        const char *fen;
        uint64_t key;
        std::vector<uint64_t> others;
        bool present; // a record with the position's key is in the book
        int64_t index;
    };
    const layout layouts[] = {
        {"the only record", START_FEN, k, {}, true, 0},
        {"first", START_FEN, k, {k + 1, k + 2, KEY_MAX}, true, 0},
        {"middle of seven", START_FEN, k, {0, 1, k - 1, k + 1, KEY_MAX - 1, KEY_MAX}, true, 3},
        {"middle of six", START_FEN, k, {0, k - 1, k + 1, k + 9, KEY_MAX}, true, 2},
        {"last", START_FEN, k, {0, 5, k - 1}, true, 3},
        {"after a run of one key", START_FEN, k, {k - 1, k - 1, k - 1, k - 1, k + 1}, true, 4},
        {"below every key", START_FEN, k, {k + 1, k + 2, KEY_MAX}, false, -1},
        {"above every key", START_FEN, k, {0, 1, k - 1}, false, -1},
        {"between two keys", START_FEN, k, {0, k - 1, k + 1, KEY_MAX}, false, -1},
        {"one other key", START_FEN, k, {k + 1}, false, -1},
        {"top bit set, middle", after_e4, h, {1, KEY_MAX >> 1, h - 1, h + 1, KEY_MAX}, true, 3},
        // A signed comparison would go the wrong way at the middle record of these two.
        {"top bit set, after keys without it",
         after_e4,
         h,
         {1, 2, 3, KEY_MAX >> 1, KEY_MAX},
         true,
         4},
        {"top bit clear, before keys with it",
         START_FEN,
         k,
         {0, TOP_BIT, TOP_BIT + 5, KEY_MAX},
         true,
         1},
        {"top bit set, between", after_e4, h, {1, KEY_MAX >> 1, h + 1, KEY_MAX}, false, -1},
    };
    for (const layout &l : layouts) {
        SCOPED_TRACE(l.what);
        // Other keys carry a move that is legal too, so a wrong record would show.
        std::vector<test_book_record> records;
        for (uint64_t other : l.others) {
            records.push_back({other, test_book_move("b1c3"), 1});
        }
        const bool white = l.fen == START_FEN;
        if (l.present) {
            records.push_back({l.key, test_book_move(white ? "e2e4" : "e7e5"), 1});
        }
        open_book(records);
        EXPECT_EQ(book_entry_count, static_cast<int64_t>(records.size()));
        EXPECT_EQ(book_find_key(l.key), l.index);
        EXPECT_EQ(pick_text(l.fen), l.present ? (white ? "e2e4" : "e7e5") : "none");
    }
}

TEST_F(BookTest, CountsWholeRecordsOnly) {
    const uint64_t k = key_of(START_FEN);
    open_book({});
    EXPECT_EQ(book_entry_count, 0);
    EXPECT_EQ(pick_text(START_FEN), "none");

    // 100 bytes: six records, and the last four bytes are never read.
    open_book({{0, test_book_move("b1c3"), 1},
               {1, test_book_move("b1c3"), 1},
               {2, test_book_move("b1c3"), 1},
               {3, test_book_move("b1c3"), 1},
               {4, test_book_move("b1c3"), 1},
               {k, test_book_move("e2e4"), 1}},
              "\xff\xff\xff\xff");
    EXPECT_EQ(book_entry_count, 6);
    EXPECT_EQ(pick_text(START_FEN), "e2e4");

    // The key's record cut short at the end is no record at all.
    std::string cut = test_book_bytes({{k, test_book_move("e2e4"), 1}});
    cut.resize(15);
    open_book({{0, test_book_move("b1c3"), 1}}, cut);
    EXPECT_EQ(book_entry_count, 1);
    EXPECT_EQ(pick_text(START_FEN), "none");
}

TEST_F(BookTest, DrawGivesEachRecordItsShareOfTheWeight) {
    const uint64_t k = key_of(START_FEN);
    open_book({{k, test_book_move("e2e4"), 10},
               {k, test_book_move("d2d4"), 0},
               {k, test_book_move("g1f3"), 30},
               {k + 1, test_book_move("c2c4"), 50}});
    srand(20240601);
    std::map<std::string, int> counts = pick_counts(START_FEN, 4000);
    // 1000 expected, standard deviation about 27.
    EXPECT_GT(counts["e2e4"], 860);
    EXPECT_LT(counts["e2e4"], 1140);
    EXPECT_EQ(counts["e2e4"] + counts["g1f3"], 4000);
    EXPECT_EQ(counts.count("d2d4"), 0u);
}

TEST_F(BookTest, DrawnRecordWithoutLegalMoveGivesNoMove) {
    const uint64_t k = key_of(START_FEN);
    // The illegal record is not passed over for a legal one of the run.
    open_book({{k, test_book_move("e2e4"), 10}, {k, test_book_move("e2e5"), 30}});
    srand(7);
    std::map<std::string, int> counts = pick_counts(START_FEN, 4000);
    EXPECT_GT(counts["none"], 2860);
    EXPECT_LT(counts["none"], 3140);
    EXPECT_EQ(counts["none"] + counts["e2e4"], 4000);

    open_book({{k, test_book_move("e2e5"), 10}, {k, test_book_move("e1e2"), 20}});
    EXPECT_EQ(pick_counts(START_FEN, 200)["none"], 200);
    // Weight 0 throughout: nothing is ever chosen.
    open_book({{k, test_book_move("e2e4"), 0}, {k, test_book_move("d2d4"), 0}});
    EXPECT_EQ(pick_counts(START_FEN, 200)["none"], 200);
}

TEST_F(BookTest, WeightsSummingBeyondTheInt32RangeStillDrawFairly) {
    const uint64_t k = key_of(START_FEN);
    // 33,000 x 65,535 is above 2^31: a 32-bit sum would turn negative and hand every probe to
    // the last record.
    constexpr int records = 33000;
    std::vector<test_book_record> run;
    for (int i = 0; i < records; i++) {
        run.push_back({k, test_book_move(i < records / 2 ? "e2e4" : "d2d4"), 65535});
    }
    open_book(run);
    srand(99);
    // Every probe reads the whole run, one seek and one read a record: few probes, wide bounds
    // (20 expected, standard deviation about 3).
    std::map<std::string, int> counts = pick_counts(START_FEN, 40);
    EXPECT_GT(counts["e2e4"], 8);
    EXPECT_LT(counts["e2e4"], 32);
    EXPECT_EQ(counts["e2e4"] + counts["d2d4"], 40);
}

TEST(BookRandom, SmallTotalsTakeOnePlatformDrawAndLargeOnesAreUniform) {
    EXPECT_EQ(book_random_below(0), 0u);
    srand(5);
    std::vector<uint64_t> direct;
    for (int i = 0; i < 50; i++) {
        direct.push_back(static_cast<uint64_t>(platform_random_below(INT32_MAX)));
    }
    srand(5);
    for (int i = 0; i < 50; i++) {
        EXPECT_EQ(book_random_below(INT32_MAX), direct[i]);
    }

    struct large_case {
        uint64_t n;
    };
    const large_case cases[] = {{uint64_t{INT32_MAX} + 1},
                                {3 * (uint64_t{1} << 40) + 1},
                                {(uint64_t{1} << 63) + 12345},
                                {KEY_MAX}};
    srand(11);
    for (const large_case &c : cases) {
        SCOPED_TRACE(c.n);
        constexpr int draws = 30000;
        int thirds[3] = {};
        int odd = 0;
        for (int i = 0; i < draws; i++) {
            const uint64_t d = book_random_below(c.n);
            ASSERT_LT(d, c.n);
            thirds[d / (c.n / 3 + 1)]++;
            odd += static_cast<int>(d & 1);
        }
        // 10,000 and 15,000 expected, standard deviations about 82 and 87.
        for (int t : thirds) {
            EXPECT_GT(t, 9550);
            EXPECT_LT(t, 10450);
        }
        EXPECT_GT(odd, 14550);
        EXPECT_LT(odd, 15450);
    }
}

TEST_F(BookTest, RecordsReadInThePublishedMeaning) {
    struct record_case {
        const char *fen;
        const char *squares;
        int promotion;
        const char *expected; // "none" for no move
        int32_t kind;
    };
    const char *castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char *black_castles = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const char *no_rights = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
    const char *white_pawn = "7k/P7/8/8/8/8/8/K7 w - - 0 1";
    const char *black_pawn = "k7/8/8/8/8/8/p7/7K b - - 0 1";
    const record_case cases[] = {
        {castles, "e1h1", 0, "e1g1", MOVE_KIND_CASTLE},
        {castles, "e1a1", 0, "e1c1", MOVE_KIND_CASTLE},
        {black_castles, "e8h8", 0, "e8g8", MOVE_KIND_CASTLE},
        {black_castles, "e8a8", 0, "e8c8", MOVE_KIND_CASTLE},
        // The king's two-square move names the castle by its squares.
        {castles, "e1g1", 0, "e1g1", MOVE_KIND_CASTLE},
        {no_rights, "e1h1", 0, "none", 0},
        {no_rights, "e1a1", 0, "none", 0},
        // A rook on e1 going to h1 is an ordinary move.
        {"3k4/8/8/8/8/8/8/K3R3 w - - 0 1", "e1h1", 0, "e1h1", MOVE_KIND_NORMAL},
        {white_pawn, "a7a8", 1, "a7a8n", MOVE_KIND_PROMOTION},
        {white_pawn, "a7a8", 2, "a7a8b", MOVE_KIND_PROMOTION},
        {white_pawn, "a7a8", 3, "a7a8r", MOVE_KIND_PROMOTION},
        {white_pawn, "a7a8", 4, "a7a8q", MOVE_KIND_PROMOTION},
        {white_pawn, "a7a8", 5, "none", 0},
        {white_pawn, "a7a8", 7, "none", 0},
        {black_pawn, "a2a1", 1, "a2a1n", MOVE_KIND_PROMOTION},
        {black_pawn, "a2a1", 4, "a2a1q", MOVE_KIND_PROMOTION},
        {"1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8", 3, "a7b8r", MOVE_KIND_PROMOTION},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, "e5d6", MOVE_KIND_EN_PASSANT},
        {START_FEN, "g1f3", 0, "g1f3", MOVE_KIND_NORMAL},
        // A promotion piece on a move that promotes nothing.
        {START_FEN, "g1f3", 4, "none", 0},
    };
    for (const record_case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.squares + " " + std::to_string(c.promotion));
        open_book({{key_of(c.fen), test_book_move(c.squares, c.promotion), 1}});
        const move_code m = book_pick_move(position_of(c.fen));
        EXPECT_EQ(m == MOVE_NONE ? "none" : test_move_text(m), c.expected);
        if (m != MOVE_NONE) {
            EXPECT_EQ(move_kind(m), c.kind);
            // The engine's own move, kind and promotion bits included.
            EXPECT_EQ(m, test_legal_move(position_of(c.fen), c.expected));
        }
    }
}

// The published form of a legal move, from its text alone: castling as the king onto its
// rook, a promotion letter as the piece's number.
uint16_t published_form(const std::string &text, bool castle) {
    std::string squares = text.substr(0, 4);
    if (castle) {
        squares[2] = squares[2] == 'g' ? 'h' : 'a';
    }
    const std::string pieces = "nbrq";
    const int promotion = text.size() == 5 ? static_cast<int>(pieces.find(text[4])) + 1 : 0;
    return test_book_move(squares.c_str(), promotion);
}

TEST_F(BookTest, EveryLegalMoveInItsPublishedFormFindsItself) {
    // Walks of pseudo-random legal moves from positions rich in castles, promotions and en
    // passant; at every step each legal move, written as a book writes it, must come back.
    const char *starts[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    uint32_t seed = 12345;
    int checked = 0;
    for (const char *start : starts) {
        board *b = position_of(start);
        for (int ply = 0; ply < 60; ply++) {
            move_list list;
            movegen_legal_moves(&list, b);
            if (list.count == 0) {
                break;
            }
            for (int32_t i = 0; i < list.count; i++) {
                const move_code m = list.moves[i];
                const uint16_t form =
                    published_form(test_move_text(m), move_kind(m) == MOVE_KIND_CASTLE);
                ASSERT_EQ(book_match_move(b, form), m)
                    << start << " ply " << ply << " " << test_move_text(m);
                checked++;
            }
            seed = seed * 1103515245u + 12345u;
            undo_record undo;
            makemove_apply(b, list.moves[(seed >> 16) % list.count], &undo);
        }
    }
    EXPECT_GT(checked, 3000);
}

TEST_F(BookTest, NamesThatAreNoRegularFileAreNoBook) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = path("missing.bin");
    const std::string good =
        test_book_write(path("good.bin"), {{key_of(START_FEN), test_book_move("e2e4"), 1}});
    for (const std::string &name : {folder, fifo, missing, std::string("/dev/null"),
                                    std::string("/dev/zero"), std::string("")}) {
        SCOPED_TRACE(name);
        if (name.rfind("/dev/", 0) == 0 && access(name.c_str(), R_OK) != 0) {
            continue;
        }
        // Opening the FIFO must not wait for a writer.
        book_open(name.c_str());
        EXPECT_EQ(book_stream, nullptr);
        EXPECT_EQ(pick_text(START_FEN), "none");
        // A good book after it works as ever.
        book_open(good.c_str());
        EXPECT_EQ(pick_text(START_FEN), "e2e4");
    }
}

TEST_F(BookTest, FileChangedAfterOpeningGivesNoMoveUntilItReadsAgain) {
    const uint64_t k = key_of(START_FEN);
    std::vector<test_book_record> records;
    for (uint64_t i = 0; i < 7; i++) {
        records.push_back({i, test_book_move("b1c3"), 1});
    }
    records.push_back({k, test_book_move("e2e4"), 1});
    open_book(records);
    const std::string book = path("book.bin");
    EXPECT_EQ(pick_text(START_FEN), "e2e4");
    for (off_t size : {off_t{120}, off_t{40}, off_t{0}}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(truncate(book.c_str(), size), 0);
        EXPECT_EQ(pick_text(START_FEN), "none");
        EXPECT_EQ(book_find_key(k), -1);
    }
    // Written whole again, in the same file: the failed reads left nothing behind.
    const std::string bytes = test_book_bytes(records);
    FILE *same = fopen(book.c_str(), "r+b");
    ASSERT_NE(same, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), same), bytes.size());
    fclose(same);
    EXPECT_EQ(pick_text(START_FEN), "e2e4");

    // Replaced under its name by an empty file: the engine goes on reading the one it opened.
    test_book_write(path("empty.bin"), {});
    ASSERT_EQ(rename(path("empty.bin").c_str(), book.c_str()), 0);
    EXPECT_EQ(pick_text(START_FEN), "e2e4");
}

TEST_F(BookTest, RecordsBeyondFourGibibytesAreFound) {
    // A sparse file: 2^28 records of key 0 (the hole), then the position's record.
    const std::string book = path("large.bin");
    const off_t hole = off_t{1} << 32;
    const int descriptor = open(book.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(descriptor, 0);
    const std::string bytes = test_book_bytes(
        {{key_of(START_FEN), test_book_move("e2e4"), 1}, {KEY_MAX, test_book_move("b1c3"), 1}});
    const bool written =
        ftruncate(descriptor, hole) == 0 &&
        pwrite(descriptor, bytes.data(), bytes.size(), hole) == static_cast<ssize_t>(bytes.size());
    close(descriptor);
    if (!written) {
        GTEST_SKIP() << "the temporary folder holds no 4 GiB sparse file";
    }
    book_open(book.c_str());
    ASSERT_NE(book_stream, nullptr);
    EXPECT_EQ(book_entry_count, (int64_t{1} << 28) + 2);
    EXPECT_EQ(book_find_key(key_of(START_FEN)), int64_t{1} << 28);
    EXPECT_EQ(pick_text(START_FEN), "e2e4");
}

TEST_F(BookTest, SetoptionOpensAndClosesTheBookSilently) {
    const std::string book =
        test_book_write(path("my book.bin"), {{key_of(START_FEN), test_book_move("e2e4"), 1}});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The default file does not exist here: no book and no word about it.
    ASSERT_FALSE(std::filesystem::exists(option_text("BookFile")));
    book_reload();
    EXPECT_EQ(book_stream, nullptr);

    std::string line = "setoption name BookFile value " + book;
    uci_set_option(line.data());
    EXPECT_NE(book_stream, nullptr);
    EXPECT_EQ(pick_text(START_FEN), "e2e4");
    line = "setoption name OwnBook value false";
    uci_set_option(line.data());
    EXPECT_EQ(book_stream, nullptr);
    line = "setoption name Hash value 32";
    uci_set_option(line.data());
    EXPECT_EQ(book_stream, nullptr);
    line = "setoption name OwnBook value true";
    uci_set_option(line.data());
    EXPECT_EQ(pick_text(START_FEN), "e2e4");
    // Any other setoption reopens it, also one without a value.
    line = "setoption name Hash";
    uci_set_option(line.data());
    EXPECT_EQ(pick_text(START_FEN), "e2e4");
    line = "setoption name BookFile value " + folder;
    uci_set_option(line.data());
    EXPECT_EQ(book_stream, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
