#pragma once
// Rates outside the termios table through termios2 (kept apart: the
// kernel's termios2 header clashes with <termios.h>).

// Sets the line rate of fd to rate bits per second. 0 or -1 (errno).
int PcommSetCustomRate(int fd, unsigned rate);
// The line rate of fd in bits per second, or -1 (errno).
long PcommGetRate(int fd);
