#include "app/programa.h"

int main(int argc, char** argv) {
    return vordex::app::programa(argc, argv);
}
