/*
 * Turns the option texts and numbers into the one current_settings record that all search threads
 * share, and derives each thread's quiescence check floor from it. settings_read must finish
 * before settings_start_thread runs, because the floor depends on qsearch_check_plies. No lock
 * guards the record.
 */
#include "search/settings.h"

#include "platform/console.h"
#include "platform/options.h"
#include "search/order.h"

search_settings current_settings;
check_floor_slot qsearch_check_floor[thread_cap];

namespace {

// The limits the "uci" reply announces for each integer setting; a value beyond them is read
// as the nearest limit, so no margin or reduction reaches the search outside its range.
struct setting_limits {
    const char *option_name;
    int32_t low;
    int32_t high;
};

constexpr setting_limits NULL_REDUCTION = {"NullMove Reduction", 1, 4};
constexpr setting_limits VERIFICATION_REDUCTION = {"Verification Reduction", 1, 6};
constexpr setting_limits HISTORY_THRESHOLD = {"History Threshold", 0, 100};
constexpr setting_limits FUTILITY_MARGIN = {"Futility Margin", 0, 500};
constexpr setting_limits FUTILITY_MARGIN_WIDE = {"Extended Futility Margin", 0, 900};
constexpr setting_limits DELTA_MARGIN = {"Delta Margin", 0, 500};
constexpr setting_limits QSEARCH_CHECK_PLIES = {"Quiescence Check Plies", 0, 2};

int32_t read_limited(const setting_limits &limits) {
    return option_int_clamped(limits.option_name, limits.low, limits.high);
}

} // namespace

void settings_read() {
    search_settings *s = &current_settings;
    // Any text but the combo's first and last values behaves as its middle one.
    const char *null_text = option_text("NullMove Pruning");
    s->null_move = !text_equal_nocase(null_text, "Never");
    // "Always" gives null_move without the evaluation test, "Never" clears both flags, and any
    // other text sets both.
    s->null_needs_eval =
        !text_equal_nocase(null_text, "Always") && !text_equal_nocase(null_text, "Never");
    s->null_reduction = read_limited(NULL_REDUCTION);
    const char *verification_text = option_text("Verification Search");
    s->verification = !text_equal_nocase(verification_text, "Never");
    s->verification_endgame_only = !text_equal_nocase(verification_text, "Always") &&
                                   !text_equal_nocase(verification_text, "Never");
    s->verification_reduction = read_limited(VERIFICATION_REDUCTION);
    s->history_pruning = option_flag("History Pruning");
    // Percent to a ratio out of 16384, where the added 50 rounds to the nearest: 70 gives 1146930
    // / 100 = 11469.
    s->history_threshold = (read_limited(HISTORY_THRESHOLD) * HISTORY_RATIO_SCALE + 50) / 100;
    s->futility_pruning = option_flag("Futility Pruning");
    // This margin serves depth 1 in tree_futility_prunes, the wide one depths 2 to 5.
    s->futility_margin = read_limited(FUTILITY_MARGIN);
    s->futility_margin_wide = read_limited(FUTILITY_MARGIN_WIDE);
    s->delta_pruning = option_flag("Delta Pruning");
    s->delta_margin = read_limited(DELTA_MARGIN);
    s->qsearch_check_plies = read_limited(QSEARCH_CHECK_PLIES);
}

void settings_start_thread(int32_t thread) {
    // With 2 plies the floor is -1, so depths 0 and -1 qualify; with 0 plies it is 1, above the
    // depth 0 at which the tree enters quiescence. tree_razor enters without setting the floor, so
    // it needs a value from the start.
    qsearch_check_floor[thread].value = 1 - current_settings.qsearch_check_plies;
}
