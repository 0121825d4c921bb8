#include "app/command_line.h"

#include <string>
#include <vector>

#include "core/helpers.h"

namespace orb {

namespace {

// The first character of an argument; an empty one reads as its terminating zero.
char firstCharacter(const std::string& argument) {
    return argument.empty() ? '\0' : argument[0];
}

} // namespace

void readCommandLine(const std::vector<std::string>& args, ViewState& view, Machine& machine) {
    // No argument: the letter of the drive the program was started from.
    if (args.size() >= 2)
        view.driveLetter = firstCharacter(args[1]);
    else if (!args.empty())
        view.driveLetter = firstCharacter(args[0]);
    else
        view.driveLetter = '\0';

    view.scanCounter = 0;
    // Arguments 2 and 3 are options, first character only; anything later is ignored.
    for (size_t i = 2; i <= 3 && i < args.size(); ++i) {
        char option = uppercase(firstCharacter(args[i]));
        if (option == 'S') view.scanCounter = 99;
        if (option == 'B') machine.setDirectVideo(0);
    }
}

} // namespace orb
