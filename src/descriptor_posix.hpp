#pragma once

// What the console's reads and writes and the end-of-run wait share on POSIX descriptors.
namespace number_menu {

enum class Direction { in, out };

// Whether a failed call's error says only that a non-blocking descriptor was not ready.
bool would_block(int error);

// Waits until `descriptor` is ready (select, not poll, since some systems' poll refuses
// terminals): 0 when it is, else the error. An interrupted wait is made again.
int wait_until_ready(int descriptor, Direction direction);

// After a read of 0 bytes: 0 when it was the end of the input (a file's, a pipe's, Ctrl-D's),
// else the error of a terminal that has gone, as tcgetattr gives it.
int error_after_end(int descriptor);

}  // namespace number_menu
