#include "actions.hpp"

#include <cmath>
#include <iomanip>
#include <string_view>

#include "integer_read.hpp"

namespace number_menu {

namespace {

// The least value's magnitude does not fit in 32 signed bits; unsigned arithmetic holds it.
constexpr std::uint32_t magnitude(std::int32_t number) {
  const auto bits = static_cast<std::uint32_t>(number);
  return number < 0 ? 0U - bits : bits;
}

// Negative numbers are counted and indexed by the digits of their magnitude.
constexpr std::int32_t digit_count(std::int32_t number) {
  std::int32_t count = 1;
  for (std::uint32_t rest = magnitude(number); rest >= 10; rest /= 10) {
    ++count;
  }
  return count;
}

}  // namespace

void print_parity(std::ostream& out, std::int32_t number) {
  out << (number % 2 == 0 ? "The number is even.\n" : "The number is odd.\n");
}

void print_sign(std::ostream& out, std::int32_t number) {
  out << (number < 0 ? "The number is negative.\n" : "The number is positive.\n");
}

void print_square_root(std::ostream& out, std::int32_t number) {
  const double root = std::sqrt(static_cast<double>(number));
  out << "The square root is ";
  // Streams spell NaN differently from one platform to the next ("-nan" here).
  if (std::isnan(root)) {
    out << "nan";
  } else {
    out << root;
  }
}

void print_digit_count(std::ostream& out, std::int32_t number) {
  out << "The number contains " << digit_count(number) << " digits.\n";
}

void print_digit_at_position(std::istream& in, std::ostream& out, std::int32_t number) {
  const std::int32_t count = digit_count(number);
  out << "Enter position from (1 to " << count << "): ";
  // A read that stores nothing leaves the position out of range.
  std::int32_t position = 0;
  read_integer(in, out, position);
  if (position < 1 || position > count) {
    out << "Error: Invalid position.\n";
    return;
  }
  std::uint32_t rest = magnitude(number);
  for (std::int32_t step = position; step < count; ++step) {
    rest /= 10;
  }
  out << "The digit on position " << position << " is " << rest % 10 << ".\n";
}

void print_table(std::ostream& out, std::int32_t menu_choice) {
  constexpr std::int32_t addition_choice = 6;
  constexpr std::int32_t table_size = 12;
  constexpr int cell_width = 4;

  const auto cell = [&out](auto text) { out << std::setw(cell_width) << text; };
  cell(' ');
  for (std::int32_t column = 1; column <= table_size; ++column) {
    cell(column);
  }
  out << '\n';
  for (std::int32_t row = 1; row <= table_size; ++row) {
    cell(row);
    for (std::int32_t column = 1; column <= table_size; ++column) {
      cell(menu_choice == addition_choice ? row + column : row * column);
    }
    out << '\n';
  }
}

}  // namespace number_menu
