// The real engine program given book files that are no books, through pipes as a GUI drives it.
#include "support/book_files.h"
#include "support/uci_session.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(BookSession, NamesThatAreNoBookLeaveTheEngineRunningAndSilent) {
    const std::string folder = test_book_folder();
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = test_book_write(folder + "/book.bin", {{1, 0x031c, 1}});

    uci_session session;
    ASSERT_TRUE(uci_session_start_engine(&session));
    std::vector<std::string> banner;
    ASSERT_TRUE(uci_session_read_banner(&session, &banner));
    // The default "performance.bin" is missing here: the set-up says nothing but "readyok".
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    for (const std::string &name : {folder, fifo, std::string("/dev/zero"), book}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(uci_session_send(&session, "setoption name BookFile value " + name));
        ASSERT_TRUE(uci_session_send(&session, "position startpos"));
        ASSERT_TRUE(uci_session_send(&session, "isready"));
        EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    }
    // The open book cut short under the engine.
    ASSERT_EQ(truncate(book.c_str(), 7), 0);
    ASSERT_TRUE(uci_session_send(&session, "setoption name MultiPV value 2"));
    ASSERT_TRUE(uci_session_send(&session, "isready"));
    EXPECT_TRUE(uci_session_expect_line(&session, "readyok"));
    ASSERT_TRUE(uci_session_send(&session, "quit"));
    ASSERT_TRUE(uci_session_wait_exit(&session));
    EXPECT_EQ(session.exit_code, 0);
    EXPECT_EQ(uci_session_errors(&session), "");
    test_book_folder_remove(folder);
}

} // namespace
