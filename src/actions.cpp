#include "actions.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "integer_read.hpp"
#include "text_output.hpp"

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

constexpr std::int32_t table_size = 12;
constexpr std::size_t cell_width = 4;
constexpr std::size_t line_length = (table_size + 1) * cell_width + 1;
using TableText = std::array<char, line_length*(table_size + 1)>;

// Right-aligned in a cell padded with blanks; 0 stands for the blank corner cell.
constexpr void put_cell(TableText& text, std::size_t at, std::int32_t value) {
  for (std::size_t i = 0; i < cell_width; ++i) {
    text[at + i] = ' ';
  }
  for (std::size_t end = at + cell_width; value > 0; value /= 10) {
    text[--end] = static_cast<char>('0' + value % 10);
  }
}

// The tables never change, so they are laid out once, at compile time: a header line of the
// columns and a line for each row, each opening with its label cell.
template <typename Operation>
constexpr TableText make_table(Operation operation) {
  TableText text{};
  std::size_t at = 0;
  for (std::int32_t row = 0; row <= table_size; ++row) {
    for (std::int32_t column = 0; column <= table_size; ++column) {
      const bool label = row == 0 || column == 0;
      put_cell(text, at, label ? row + column : operation(row, column));
      at += cell_width;
    }
    text[at++] = '\n';
  }
  return text;
}

// Every cell keeps at least one blank before its value.
static_assert(table_size * table_size < 1000 && table_size + table_size < 1000);

constexpr TableText addition_table =
    make_table([](std::int32_t row, std::int32_t column) { return row + column; });
constexpr TableText multiplication_table =
    make_table([](std::int32_t row, std::int32_t column) { return row * column; });

}  // namespace

void print_parity(std::ostream& out, std::int32_t number) {
  put_text(out, number % 2 == 0 ? "The number is even.\n" : "The number is odd.\n");
}

void print_sign(std::ostream& out, std::int32_t number) {
  put_text(out, number < 0 ? "The number is negative.\n" : "The number is positive.\n");
}

void print_square_root(std::ostream& out, std::int32_t number) {
  put_text(out, "The square root is ");
  // Streams spell NaN differently from one platform to the next ("-nan" here).
  if (number < 0) {
    put_text(out, "nan");
    return;
  }
  // The stream's default notation: general, six significant digits, no trailing zeros, and never
  // an exponent, as every root is below 2^16.
  out << std::sqrt(static_cast<double>(number));
}

void print_digit_count(std::ostream& out, std::int32_t number) {
  put_text(out, "The number contains ");
  put_number(out, digit_count(number));
  put_text(out, " digits.\n");
}

bool print_digit_at_position(std::istream& in, std::ostream& out, std::int32_t number) {
  const std::int32_t count = digit_count(number);
  put_text(out, "Enter position from (1 to ");
  put_number(out, count);
  put_text(out, "): ");
  // A read that stores nothing leaves the position out of range.
  std::int32_t position = 0;
  if (read_integer(in, out, position) == ReadStatus::stopped) {
    return false;
  }
  if (position < 1 || position > count) {
    put_text(out, "Error: Invalid position.\n");
    return true;
  }
  std::uint32_t rest = magnitude(number);
  for (std::int32_t step = position; step < count; ++step) {
    rest /= 10;
  }
  put_text(out, "The digit on position ");
  put_number(out, position);
  put_text(out, " is ");
  put_number(out, static_cast<std::int32_t>(rest % 10));
  put_text(out, ".\n");
  return true;
}

void print_table(std::ostream& out, std::int32_t menu_choice) {
  constexpr std::int32_t addition_choice = 6;
  const TableText& table = menu_choice == addition_choice ? addition_table : multiplication_table;
  put_text(out, std::string_view(table.data(), table.size()));
}

}  // namespace number_menu
