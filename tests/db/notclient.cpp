// A shared library that is no Firebird client: it loads, and has none of the
// client's entry points.
extern "C" int vordex_not_a_client() {
    return 42;
}
