/* The same dialogue in plain C stdio, for valid input only: the yardstick for number-menu's
   speed. It writes the same bytes and flushes at the same points. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>

/* Runs a loop in which main reads a number and a choice through read_int, then answers in a
   switch, with digit_count and table doing the longer work. The number is asked for afresh on each
   pass. Choice 8, or a failed read of the number or the choice, ends the loop. */
static const char menu[] =
    "1) Is the number odd or even? \n"
    "2) Is the number positive or negative? \n"
    "3) What is the square root of the number? \n"
    "4) Count number of digits \n"
    "5) Get digit at a specific position \n"
    "6) Generate addition table \n"
    "7) Generate multiplication table \n"
    "8) Exit \n\n";

static int read_int(int32_t *value) {
  /* The prompts end without a newline, so buffered text must be pushed out before scanf waits. */
  fflush(stdout);
  return scanf("%d", value) == 1;
}

static uint32_t magnitude(int32_t number) {
  /* Negating in unsigned arithmetic avoids signed overflow: -2147483648 gives 2147483648. */
  return number < 0 ? 0U - (uint32_t)number : (uint32_t)number;
}

static int32_t digit_count(int32_t number) {
  /* Starts at 1 because 0 has one digit and never enters the loop. */
  int32_t count = 1;
  for (uint32_t rest = magnitude(number); rest >= 10; rest /= 10) ++count;
  return count;
}

static void table(int32_t choice) {
  printf("%4c", ' ');
  for (int c = 1; c <= 12; ++c) printf("%4d", c);
  putchar('\n');
  for (int r = 1; r <= 12; ++r) {
    printf("%4d", r);
    for (int c = 1; c <= 12; ++c) printf("%4d", choice == 6 ? r + c : r * c);
    putchar('\n');
  }
}

int main(void) {
  int32_t number = 0, choice = 0;
  while (choice != 8) {
    fputs("Enter number: ", stdout);
    if (!read_int(&number)) break;
    fputs(menu, stdout);
    fputs("Enter a menu choice: ", stdout);
    if (!read_int(&choice)) break;
    switch (choice) {
      /* An odd negative number leaves -1, so the test compares with 0, not 1. */
      case 1: fputs(number % 2 == 0 ? "The number is even.\n" : "The number is odd.\n", stdout); break;
      case 2: fputs(number < 0 ? "The number is negative.\n" : "The number is positive.\n", stdout); break;
      case 3: {
        double root = sqrt((double)number);
        /* printf may spell a NaN with a sign, so the text is fixed here. */
        if (isnan(root)) fputs("The square root is nan", stdout);
        else printf("The square root is %g", root);
        break;
      }
      case 4: printf("The number contains %d digits.\n", digit_count(number)); break;
      case 5: {
        int32_t count = digit_count(number), position = 0;
        printf("Enter position from (1 to %d): ", count);
        /* If nothing is read, position stays 0 and the range check rejects it. */
        read_int(&position);
        if (position < 1 || position > count) {
          fputs("Error: Invalid position.\n", stdout);
          break;
        }
        uint32_t rest = magnitude(number);
        /* Positions count from the left: for 12345 and position 2, three divisions leave 12, whose
           last digit is 2. */
        for (int32_t step = position; step < count; ++step) rest /= 10;
        printf("The digit on position %d is %u.\n", position, rest % 10);
        break;
      }
      case 6: case 7: table(choice); break;
      case 8: break;
      /* This flush sends the error out in a write of its own, before the next prompt. */
      default: fputs("Error: Invalid choice\n", stdout); fflush(stdout); break;
    }
  }
  return 0;
}
