#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

// The actions the menu offers. Each writes its whole answer to `out` and returns.
namespace number_menu {

void print_parity(std::ostream& out, std::int32_t number);
void print_sign(std::ostream& out, std::int32_t number);
// The answer ends with the root and no line end, on purpose: the program has always let the next
// prompt follow on the same line.
void print_square_root(std::ostream& out, std::int32_t number);
void print_digit_count(std::ostream& out, std::int32_t number);
// Asks for a position on `out` and reads it from `in`. False when nothing more could be read
// (integer_read.hpp): then no answer is written, and the run is to stop.
bool print_digit_at_position(std::istream& in, std::ostream& out, std::int32_t number);
// Choice 6 writes the addition table, any other choice the multiplication table.
void print_table(std::ostream& out, std::int32_t menu_choice);

}  // namespace number_menu
