#include "uci/result.h"

void uci_report_result() {
    // With the search: the summed "info time" line, "info hashfull", and "bestmove" with its
    // ponder move, from the thread whose first best line reached the greatest depth.
}
