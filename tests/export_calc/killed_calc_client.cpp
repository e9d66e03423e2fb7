// A program that exports into the office once and then keeps its spreadsheet open until it is
// killed, as a program ended without warning would: the office is left with whatever it set up.

#include "calc_export_driver.h"

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: killed_calc_client UNO-CONNECTION\n";
        return 2;
    }
    try {
        auto spreadsheet = open_calc_spreadsheet(argv[1]);
        spreadsheet->set_active_value("1");
        spreadsheet->select_offset(1, 0);
        spreadsheet->flush();
        std::cout << "exported" << std::endl;
        // Until killed: the test never writes to this input.
        std::string never;
        std::getline(std::cin, never);
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
