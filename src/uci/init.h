#pragma once
// The deferred initialisation and "setoption".

// The costly set-up, run once, on the first "isready", "go " or "position " while idle.
void uci_late_init();
// Carries out a line that begins "setoption ": stores the value and applies its consequences.
// The line is cut in place.
void uci_set_option(char *line);
