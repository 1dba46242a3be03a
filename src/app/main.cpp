#include "app/program.h"

int main(int argc, char** argv) {
    return vordex::app::program(argc, argv);
}
