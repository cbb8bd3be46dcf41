#pragma once

#include <string>

// The fixed texts of the menu, as a user reads them.
namespace menu_texts {

inline const std::string number_prompt = "Enter number: ";
inline const std::string number_error =
    "Error: Enter a whole number from -2147483648 to 2147483647.\n";
inline const std::string menu =
    "1) Is the number odd or even? \n"
    "2) Is the number positive or negative? \n"
    "3) What is the square root of the number? \n"
    "4) Count number of digits \n"
    "5) Get digit at a specific position \n"
    "6) Generate addition table \n"
    "7) Generate multiplication table \n"
    "8) Exit \n\n";
inline const std::string choice_prompt = "Enter a menu choice: ";
inline const std::string invalid_choice = "Error: Invalid choice\n";

// One pass up to the choice prompt.
inline const std::string pass = number_prompt + menu + choice_prompt;

}  // namespace menu_texts
