// A library that needs another one (vanishing.cpp) to load.
extern "C" int vordex_vanishing();

extern "C" int vordex_needs_dependency() {
    return vordex_vanishing() + 1;
}
