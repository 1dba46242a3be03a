// A library that another test library depends on, and that the loader is
// not told where to find.
extern "C" int vordex_vanishing() {
    return 7;
}
