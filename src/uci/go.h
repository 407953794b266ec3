#pragma once
// The "go" command: its arguments, the limits they give, the search and its result.

// Carries out a line that begins "go "; the command loop calls it only while idle.
void uci_go(char *line);
