/*
 * Keeps the engine's options as text in one table and converts them to numbers or flags each time
 * they are read. Every lookup by name goes through option_find, and every change through
 * option_store, which gives the row its own copy of the value. option_load_defaults has to run
 * before any read or listing, since the rows start without a current value. Nothing is cached
 * here, so code that derives settings from an option must read it again after a change.
 */
#include "platform/options.h"

#include "platform/console.h"

#include <cstdlib>

// Each row holds name, listed flag, default, kind, limits text and current value. The last row's
// null name ends every loop over the table, so it must stay last.
option_entry option_table[OPTION_COUNT + 1] = {
    {"Hash", 1, "16", "spin", "min 4 max 1024", nullptr},
    {"Search Time", 1, "0", "spin", "min 0 max 3600", nullptr},
    {"Search Depth", 1, "0", "spin", "min 0 max 20", nullptr},
    {"Ponder", 1, "false", "check", "", nullptr},
    {"OwnBook", 1, "true", "check", "", nullptr},
    {"BookFile", 1, "performance.bin", "string", "", nullptr},
    {"MultiPV", 1, "1", "spin", "min 1 max 10", nullptr},
    {"NullMove Pruning", 1, "Always", "combo", "var Always var Fail High var Never", nullptr},
    {"NullMove Reduction", 1, "3", "spin", "min 1 max 4", nullptr},
    {"Verification Search", 1, "Always", "combo", "var Always var Endgame var Never", nullptr},
    {"Verification Reduction", 1, "5", "spin", "min 1 max 6", nullptr},
    {"History Pruning", 1, "true", "check", "", nullptr},
    {"History Threshold", 1, "70", "spin", "min 0 max 100", nullptr},
    {"Futility Pruning", 1, "true", "check", "", nullptr},
    {"Futility Margin", 1, "100", "spin", "min 0 max 500", nullptr},
    {"Extended Futility Margin", 1, "200", "spin", "min 0 max 900", nullptr},
    {"Delta Pruning", 1, "true", "check", "", nullptr},
    {"Delta Margin", 1, "50", "spin", "min 0 max 500", nullptr},
    {"Quiescence Check Plies", 1, "1", "spin", "min 0 max 2", nullptr},
    {"Material", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Activity", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Piece Square Activity", 1, "100", "spin", "min 0 max 400", nullptr},
    {"King Safety", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Pawn Structure", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Passed Pawns", 1, "100", "spin", "min 0 max 400", nullptr},
    {"Quon Lazy Eval", 1, "true", "check", "", nullptr},
    {"Quon Lazy Eval Margin", 1, "200", "spin", "min 0 max 900", nullptr},
    {"Quon Lazy Eval Mobility Margin", 1, "125", "spin", "min 0 max 900", nullptr},
    {"Quon Exchange Bonus", 0, "20", "spin", "min 0 max 100", nullptr},
    {"Quon Extended History Pruning", 1, "false", "check", "", nullptr},
    {"Quon History Threshold", 0, "40", "spin", "min 0 max 100", nullptr},
    {"Quon King Pawn Endgame Bonus", 1, "30", "spin", "min 0 max 100", nullptr},
    {"Quon Rook Pawn Endgame Penalty", 1, "10", "spin", "min 0 max 100", nullptr},
    {"Number of Threads", 1, "1", "spin", "min 1 max 16", nullptr},
    {nullptr, 0, nullptr, nullptr, nullptr, nullptr},
};

// Case is ignored, so "hash" finds "Hash"; null means no row matched.
static option_entry *option_find(const char *name) {
    for (option_entry *row = option_table; row->option_name != nullptr; row++) {
        if (text_equal_nocase(row->option_name, name)) {
            return row;
        }
    }
    return nullptr;
}

// Also works as a reset: values set earlier are released and replaced by the defaults.
void option_load_defaults() {
    for (option_entry *row = option_table; row->option_name != nullptr; row++) {
        option_store(row->option_name, row->default_value);
    }
}

bool option_store(const char *name, const char *value) {
    option_entry *row = option_find(name);
    if (row == nullptr) {
        return false;
    }
    // The value is copied, so the caller may reuse its buffer, but it must not be null. The old
    // text is freed here, which invalidates pointers that option_get returned earlier for this
    // option. Kind and limits are not checked; numeric readers clamp for themselves.
    text_assign(&row->current_value, value);
    return true;
}

const char *option_get(const char *name) {
    option_entry *row = option_find(name);
    // A known option that has no value yet is as fatal as an unknown name, so callers never
    // receive null.
    if (row == nullptr || row->current_value == nullptr) {
        platform_fatal("option_get(): unknown option \"%s\"\n", name);
    }
    return row->current_value;
}

int32_t option_int(const char *name) {
    // Reads the leading number only: "12abc" gives 12, and text without a number gives 0.
    long value = strtol(option_get(name), nullptr, 10);
    // long is 64 bits on Linux and 32 on Windows: saturating here makes both builds read a
    // huge text alike, and no caller sees a wrapped number.
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

int32_t option_int_clamped(const char *name, int32_t low, int32_t high) {
    // Expects low <= high. With limits 0 and 400, a stored "1000" reads as 400 and "-5" as 0.
    const int32_t value = option_int(name);
    return value < low ? low : value > high ? high : value;
}

// The text belongs to the table and lasts until the option is next stored; copy it to keep it
// longer.
const char *option_text(const char *name) {
    return option_get(name);
}

bool option_flag(const char *name) {
    const char *value = option_get(name);
    // Any other text, "on" included, counts as false.
    return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") ||
           text_equal_nocase(value, "1");
}

void option_send_list() {
    for (const option_entry *row = option_table; row->option_name != nullptr; row++) {
        // Unlisted options are left out of the announcement but can still be stored and read by
        // name.
        if (row->listed == 0) {
            continue;
        }
        // Check and string rows have no limits, and the shorter format avoids a trailing blank.
        // With limits, an unchanged first row gives "option name Hash type spin default 16 min 4
        // max 1024".
        if (text_is_empty(row->limits)) {
            output_line("option name %s type %s default %s", row->option_name, row->kind,
                        row->current_value);
        } else {
            output_line("option name %s type %s default %s %s", row->option_name, row->kind,
                        row->current_value, row->limits);
        }
    }
}
